#include "Record.h"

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

bool IsRecord(const QString& reply) {
    constexpr qsizetype DateTimeDigits = 10;
    if (reply.size() < RecordLength) {
        return false;
    }
    for (qsizetype i = 0; i < DateTimeDigits; ++i) {
        if (reply.at(i) < u'0' || reply.at(i) > u'9') {
            return false;
        }
    }
    for (qsizetype i = DateTimeDigits; i < RecordLength; ++i) {
        if (HexDigitValue(reply.at(i)) < 0) {
            return false;
        }
    }
    return true;
}

QString TimeStampText(const QString& reply) {
    return QStringLiteral("20") + reply.mid(0, 2) + u'-' + reply.mid(2, 2) + u'-' +
           reply.mid(4, 2) + QStringLiteral("  ") + reply.mid(6, 2) + u':' + reply.mid(8, 2);
}

MeasurementTexts DecodeRecord(const QString& reply, const QLocale& locale) {
    const QString mm = QStringLiteral(" mm");
    const bool sideAGiven = IsSizeGiven(reply, 13);
    MeasurementTexts record;
    record.measTime = TimeStampText(reply);
    // A record that gives both a diameter and side A describes a rectangular flue.
    if (IsSizeGiven(reply, 11) && !sideAGiven)
        record.dia = FieldText(reply, 11, 2, 0, locale, mm);
    if (sideAGiven)
        record.sidA = FieldText(reply, 13, 2, 0, locale, mm);
    if (IsSizeGiven(reply, 15))
        record.sidB = FieldText(reply, 15, 2, 0, locale, mm);
    record.langd = FieldText(reply, 17, 2, 1, locale, QStringLiteral(" m"));
    record.area = FieldText(reply, 19, 4, 2, locale, QStringLiteral(" m2"));
    record.flode = FieldText(reply, 23, 4, 1, locale, QStringLiteral(" l/s"));
    record.flodesgrans = FieldText(reply, 27, 4, 2, locale, QStringLiteral(" l/s"));
    return record;
}

} // namespace protocol
