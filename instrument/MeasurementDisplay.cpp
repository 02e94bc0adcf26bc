#include "MeasurementDisplay.h"

namespace instrument {

namespace {

protocol::MeasurementTexts MessageOnly(const QString& message) {
    protocol::MeasurementTexts texts;
    texts.measTime = message;
    return texts;
}

} // namespace

QString FormatNumber(qint64 number) {
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}

MeasurementDisplay ShowMeasurement(MeasurementDisplay shown, const SelectionResult& selection) {
    shown.antal = FormatNumber(selection.measCount);
    shown.stega =
        selection.kind == ReplyKind::NoMeasurements ? QString() : FormatNumber(selection.measNr);
    switch (selection.kind) {
    case ReplyKind::Measurement:
        shown.texts = protocol::ApplyRecord(selection.record, shown.texts);
        break;
    case ReplyKind::NoAnswer:
        shown.texts = MessageOnly(NoAnswerText);
        break;
    case ReplyKind::Unreadable:
        shown.texts = MessageOnly(UnreadableAnswerText);
        break;
    case ReplyKind::NoMeasurements:
        shown.texts = MessageOnly(NoMeasurementsText);
        break;
    }
    return shown;
}

} // namespace instrument
