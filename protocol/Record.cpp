#include "Record.h"

#include <algorithm>
#include <optional>

namespace protocol {

namespace {

// Marks a field that is not hexadecimal text. A short or missing reply leaves NUL characters or
// the tail of an earlier reply at the record's positions; such a field must never read as a
// plausible measurement on a signed protocol, so its box reads "? mm", "? l/s" and so on.
const QString NotHexText = QStringLiteral("?");

// Leading zeros aside, more digits than this cannot be held without loss on the way through the
// single-precision value; no field of the instrument comes near it.
constexpr int MaxSignificantHexDigits = 15;

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The value of text when it consists of hexadecimal digits only, nothing otherwise.
std::optional<quint64> ParseHex(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    int significantDigits = 0;
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        if (value == 0 && digit == 0)
            continue;
        if (++significantDigits > MaxSignificantHexDigits)
            return std::nullopt;
        value = value * 16 + static_cast<quint64>(digit);
    }
    return value;
}

// The fixed point text of units / 10^decimals, built from integer digits so that no binary
// rounding can change a digit, and with no group separator whatever the locale says.
QString FixedPointText(quint64 units, int decimals, const QLocale& locale) {
    QString digits = QString::number(units);
    if (digits.size() <= decimals)
        digits = QString(decimals + 1 - digits.size(), u'0') + digits;
    const qsizetype integerDigits = digits.size() - decimals;
    return digits.left(integerDigits) + locale.decimalPoint() + digits.mid(integerDigits);
}

// c(position, length) of the record, positions counted from 1; nothing when the reply ends
// before the field does.
std::optional<QString> Field(const QString& reply, qsizetype position, qsizetype length) {
    if (reply.size() < position - 1 + length)
        return std::nullopt;
    return reply.mid(position - 1, length);
}

QString FieldText(const QString& reply, qsizetype position, qsizetype length, quint8 mode,
                  const QLocale& locale, const QString& unit) {
    const std::optional<QString> field = Field(reply, position, length);
    return (field ? HexDec(*field, mode, locale) : NotHexText) + unit;
}

bool IsSizeGiven(const QString& reply, qsizetype position) {
    return Field(reply, position, 2) != QStringLiteral("00");
}

} // namespace

QString HexDec(const QString& text, quint8 mode, const QLocale& locale) {
    if (text.isEmpty() || mode > 2)
        return QString();
    const std::optional<quint64> parsed = ParseHex(text);
    if (!parsed)
        return NotHexText;
    // The value is held in single precision; below 2^24, which covers every field of the
    // record, that is exact. The integer-valued float converts back without loss.
    const auto held = static_cast<quint64>(static_cast<float>(*parsed));
    return mode == 0 ? QString::number(held) : FixedPointText(held, mode, locale);
}

qint16 HexToInt(const QString& text) {
    // Text that is not hexadecimal, or too long for 16 bits, reads as 0: the count it feeds then
    // says that nothing is stored. Four digits from 8000 up read as 16-bit two's complement.
    const std::optional<quint64> parsed = ParseHex(text);
    if (!parsed || *parsed > 0xFFFF)
        return 0;
    const auto value = static_cast<int>(*parsed);
    return static_cast<qint16>(value >= 0x8000 ? value - 0x10000 : value);
}

bool IsWellFormedRecord(const QString& reply) {
    if (reply.size() < RecordLength) {
        return false;
    }
    const auto twoDigits = [&reply](qsizetype position) {
        const QChar tens = reply.at(position - 1);
        const QChar ones = reply.at(position);
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9') {
            return -1;
        }
        return (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
    };
    const int month = twoDigits(3);
    const int day = twoDigits(5);
    const int hour = twoDigits(7);
    const int minute = twoDigits(9);
    if (twoDigits(1) < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59) {
        return false;
    }
    for (qsizetype i = 10; i < RecordLength; ++i) {
        if (HexDigitValue(reply.at(i)) < 0) {
            return false;
        }
    }
    return true;
}

bool HoldsLaterRecord(const QString& reply, qsizetype freshLength) {
    const qsizetype end = std::min(freshLength, reply.size());
    for (qsizetype start = RecordLength; start + RecordLength <= end; ++start) {
        if (IsWellFormedRecord(QStringView(reply).mid(start, RecordLength).toString())) {
            return true;
        }
    }
    return false;
}

QString TimeStampText(const QString& reply) {
    return QStringLiteral("20") + reply.mid(0, 2) + u'-' + reply.mid(2, 2) + u'-' +
           reply.mid(4, 2) + QStringLiteral("  ") + reply.mid(6, 2) + u':' + reply.mid(8, 2);
}

MeasurementTexts ApplyRecord(const QString& reply, MeasurementTexts shown, const QLocale& locale) {
    const QString mm = QStringLiteral(" mm");
    shown.measTime = TimeStampText(reply);
    if (IsSizeGiven(reply, 11)) {
        shown.sidA.clear();
        shown.sidB.clear();
        shown.dia = FieldText(reply, 11, 2, 0, locale, mm);
    }
    if (IsSizeGiven(reply, 13)) {
        shown.dia.clear();
        shown.sidA = FieldText(reply, 13, 2, 0, locale, mm);
    }
    if (IsSizeGiven(reply, 15))
        shown.sidB = FieldText(reply, 15, 2, 0, locale, mm);
    shown.langd = FieldText(reply, 17, 2, 1, locale, QStringLiteral(" m"));
    shown.area = FieldText(reply, 19, 4, 2, locale, QStringLiteral(" m2"));
    shown.flode = FieldText(reply, 23, 4, 1, locale, QStringLiteral(" l/s"));
    shown.flodesgrans = FieldText(reply, 27, 4, 2, locale, QStringLiteral(" l/s"));
    return shown;
}

} // namespace protocol
