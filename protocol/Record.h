#pragma once
// A measurement record as the instrument sends it: fixed fields in its first 30 characters, sizes
// and flows as hexadecimal digits, and their display texts with units.

#include <QLocale>
#include <QString>

namespace protocol {

constexpr int RecordLength = 30;

// Display text of a hexadecimal field: mode 0 plain number, 1 tenths with one decimal, 2
// hundredths with two decimals (the locale's decimal separator), any other mode empty.
QString HexDec(const QString& text, quint8 mode, const QLocale& locale = QLocale());
qint16 HexToInt(const QString& text);

// The texts of the measurement boxes of the window.
struct MeasurementTexts {
    QString measTime;
    QString dia;
    QString sidA;
    QString sidB;
    QString langd;
    QString area;
    QString flode;
    QString flodesgrans;

    friend bool operator==(const MeasurementTexts& a, const MeasurementTexts& b) {
        return a.measTime == b.measTime && a.dia == b.dia && a.sidA == b.sidA && a.sidB == b.sidB &&
               a.langd == b.langd && a.area == b.area && a.flode == b.flode &&
               a.flodesgrans == b.flodesgrans;
    }
};

// Whether the reply starts with a record as the instrument writes it: a plausible date and time in
// ten decimal digits, then twenty hexadecimal digits. Bytes left in the receive queue from an
// earlier exchange land in front of a record and shift every field; such a reply must not be
// shown as a measurement.
bool IsWellFormedRecord(const QString& reply);

// Whether another record starts behind the first one within the first freshLength characters:
// one selection brings one record, so a second means the first was left over from an earlier
// exchange.
bool HoldsLaterRecord(const QString& reply, qsizetype freshLength);

// "20YY-MM-DD  HH:MM" from the first ten characters, copied as they stand.
QString TimeStampText(const QString& reply);

// The boxes after showing the record in reply on top of what they showed: a size box that the
// record leaves alone ("00" fields) keeps its text.
MeasurementTexts ApplyRecord(const QString& reply, MeasurementTexts shown,
                             const QLocale& locale = QLocale());

} // namespace protocol
