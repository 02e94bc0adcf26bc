#pragma once
// What the window shows of a measurement, as texts: the counter line ("Mätning nr" n "av" count),
// the time stamp and the seven value boxes. A selection's result gives the whole display, nothing
// of what was shown before; the window and the fuzz target both go through this, so they cannot
// differ.

#include "InstrumentSession.h"
#include "Record.h"

#include <QString>

namespace instrument {

inline const QString NoMeasurementsText = QStringLiteral("Inga lagrade mätvärden");
inline const QString NoAnswerText = QStringLiteral("Inget svar från instrumentet");
inline const QString UnreadableAnswerText = QStringLiteral("Oläsligt svar från instrumentet");
// Why Connect got no count: never "no measurements", which only the instrument can say.
inline const QString NoInstrumentText = QStringLiteral("Inget instrument hittades");
inline const QString OpenFailedText = QStringLiteral("Instrumentet kan inte öppnas");
#if defined(Q_OS_WIN)
inline const QString DriverMissingText = QStringLiteral("FTDI-drivrutinen saknas");
#else
inline const QString DriverMissingText = QStringLiteral("USB-drivrutinen saknas");
#endif
inline const QString NoCountAnswerText = QStringLiteral("Inget svar på frågan om antal");

// The text in place of the time stamp when the selection brought no measurement; empty for one
// that did.
QString MessageFor(ReplyKind kind);
// Whether a measurement was selected in the instrument (whatever its answer), so that browsing
// from it makes sense.
bool MeasurementSelected(ReplyKind kind);

// " 5" for 5, "-1" for -1: the number format of the log and of the counters.
QString FormatNumber(qint64 number);

struct MeasurementDisplay {
    QString stega;
    QString antal;
    protocol::MeasurementTexts texts;
};

// The display after a selection: the record's own texts, or a message in place of the time stamp
// and every value box empty, since what they showed belongs to another measurement.
MeasurementDisplay ShowMeasurement(const SelectionResult& selection);

} // namespace instrument
