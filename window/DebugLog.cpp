/*
 * Keeps the log's text in a LogText and mirrors it into the text box after every step. LogText
 * holds CR LF line breaks while the box shows plain newlines. Text the operator types in the box
 * flows back into LogText, and showing_ keeps the window's own writes from being read back as such
 * typing.
 */
#include "DebugLog.h"

#include <QPlainTextEdit>

namespace {
const QString LineBreak = QStringLiteral("\r\n");
}

DebugLog::DebugLog(QPlainTextEdit* box) : QObject(box), box_(box) {
    text_.Reset(box_->toPlainText());
    // The operator may type into the log; later lines are appended to what stands there then.
    connect(box_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) {
            // The box gives "\n"; turning it back into CR LF keeps LogText in the form that Show
            // converts from.
            text_.Reset(box_->toPlainText().replace(QLatin1Char('\n'), LineBreak));
        }
    });
}

void DebugLog::Apply(const instrument::LogStep& step) {
    text_.Apply(step);
    Show();
}

void DebugLog::Clear() {
    Apply({instrument::LogStep::Action::Clear, {}, std::nullopt});
}

void DebugLog::Set(const QString& line) {
    Apply({instrument::LogStep::Action::Replace, line, std::nullopt});
}

void DebugLog::Append(const QString& line) {
    Apply({instrument::LogStep::Action::Append, line, std::nullopt});
}

void DebugLog::AppendStatus(const QString& label, qint32 status) {
    Apply({instrument::LogStep::Action::Append, label, status});
}

void DebugLog::Show() {
    // setPlainText raises textChanged; without this flag each step would reset text_ from the box
    // it was just written to.
    showing_ = true;
    QString shown = text_.Text();
    box_->setPlainText(shown.replace(LineBreak, QStringLiteral("\n")));
    box_->moveCursor(QTextCursor::End);
    showing_ = false;
}
