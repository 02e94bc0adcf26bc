#include "LogText.h"

#include "MeasurementDisplay.h"

namespace instrument {

namespace {

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

void LogText::Apply(const LogStep& step) {
    const QString line = CutAtNul(step.number ? step.text + FormatNumber(*step.number) : step.text);
    switch (step.action) {
    case LogStep::Action::Clear:
        text_.clear();
        break;
    case LogStep::Action::Replace:
        text_ = line;
        break;
    case LogStep::Action::Append:
        text_ += QStringLiteral("\r\n") + line;
        break;
    }
}

} // namespace instrument
