#include "MeasurementDisplay.h"

namespace instrument {

QString MessageFor(ReplyKind kind) {
    switch (kind) {
    case ReplyKind::Measurement:
        return {};
    case ReplyKind::NoAnswer:
        return NoAnswerText;
    case ReplyKind::Unreadable:
    case ReplyKind::UnreadableCount:
        return UnreadableAnswerText;
    case ReplyKind::NoMeasurements:
        return NoMeasurementsText;
    case ReplyKind::DriverMissing:
        return DriverMissingText;
    case ReplyKind::NoInstrument:
        return NoInstrumentText;
    case ReplyKind::OpenFailed:
        return OpenFailedText;
    case ReplyKind::NoCountAnswer:
        return NoCountAnswerText;
    }
    return {};
}

bool MeasurementSelected(ReplyKind kind) {
    return kind == ReplyKind::Measurement || kind == ReplyKind::NoAnswer ||
           kind == ReplyKind::Unreadable;
}

QString FormatNumber(qint64 number) {
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}

MeasurementDisplay ShowMeasurement(const SelectionResult& selection) {
    MeasurementDisplay shown;
    shown.antal = FormatNumber(selection.measCount);
    shown.stega = MeasurementSelected(selection.kind) ? FormatNumber(selection.measNr) : QString();
    if (selection.kind == ReplyKind::Measurement) {
        shown.texts = selection.record;
    } else {
        shown.texts.measTime = MessageFor(selection.kind);
    }
    return shown;
}

} // namespace instrument
