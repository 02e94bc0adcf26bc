#include "DebugLog.h"

#include <QPlainTextEdit>

namespace {
const QString LineBreak = QStringLiteral("\r\n");
}

QString FormatNumber(qint64 number) {
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

DebugLog::DebugLog(QPlainTextEdit* box) : QObject(box), box_(box) {
    text_ = box_->toPlainText();
    // The operator may type into the log; later lines are appended to what stands there then.
    connect(box_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) {
            text_ = box_->toPlainText().replace(QLatin1Char('\n'), LineBreak);
        }
    });
}

void DebugLog::Clear() {
    text_.clear();
    Show();
}

void DebugLog::Set(const QString& line) {
    text_ = CutAtNul(line);
    Show();
}

void DebugLog::Append(const QString& line) {
    text_ += LineBreak + CutAtNul(line);
    Show();
}

void DebugLog::AppendStatus(const QString& label, qint32 status) {
    Append(label + FormatNumber(status));
}

void DebugLog::Show() {
    showing_ = true;
    QString shown = text_;
    box_->setPlainText(shown.replace(LineBreak, QStringLiteral("\n")));
    box_->moveCursor(QTextCursor::End);
    showing_ = false;
}
