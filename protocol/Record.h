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

// Whether the reply starts with a record as the instrument writes it: ten decimal digits (date
// and time, taken as they stand), then twenty hexadecimal digits. Nothing behind the first thirty
// characters is looked at.
bool IsRecord(const QString& reply);

// "20YY-MM-DD  HH:MM" from the first ten characters, copied as they stand.
QString TimeStampText(const QString& reply);

// The display texts of a record. Every box, the three size boxes included, holds what this record
// gives and nothing else: a size field of "00" leaves its box empty, and a given side A empties the
// diameter. What an earlier measurement showed never stays behind on this one's protocol.
MeasurementTexts DecodeRecord(const QString& reply, const QLocale& locale = QLocale());

} // namespace protocol
