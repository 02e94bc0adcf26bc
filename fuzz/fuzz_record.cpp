// Any 384 characters (or fewer) as a measurement record or a count reply: decoding must never
// crash, every box must hold an empty text, "?" + unit or a well-formed number + unit, and a
// number shown must be the value of the hexadecimal field it came from.

#include "BoxChecks.h"

#include "Commands.h"
#include "Cp1252.h"
#include "Module1.h"
#include "Record.h"

#include <cstdint>
#include <optional>
#include <string>

using fuzzcheck::Require;

namespace {

// The value of a field of hexadecimal digits only, nothing for any other text.
std::optional<std::uint64_t> HexValue(const QString& field) {
    if (field.isEmpty() || field.size() > 8) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : field) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0 || c.unicode() > 0x7F) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// units / 10^decimals written out digit by digit.
QString ScaledText(std::uint64_t units, int decimals, QChar separator) {
    std::uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) {
        divisor *= 10;
    }
    QString text = QString::number(units / divisor);
    if (decimals > 0) {
        text += separator + QString::number(units % divisor).rightJustified(decimals, u'0');
    }
    return text;
}

struct Box {
    const char* name;
    QString protocol::MeasurementTexts::*text;
    int position;
    int length;
    int decimals;
    const char* unit;
};

const Box Boxes[] = {
    {"dia", &protocol::MeasurementTexts::dia, 11, 2, 0, " mm"},
    {"sidA", &protocol::MeasurementTexts::sidA, 13, 2, 0, " mm"},
    {"sidB", &protocol::MeasurementTexts::sidB, 15, 2, 0, " mm"},
    {"langd", &protocol::MeasurementTexts::langd, 17, 2, 1, " m"},
    {"area", &protocol::MeasurementTexts::area, 19, 4, 2, " m2"},
    {"flode", &protocol::MeasurementTexts::flode, 23, 4, 1, " l/s"},
    {"flodesgrans", &protocol::MeasurementTexts::flodesgrans, 27, 4, 2, " l/s"},
};

void CheckRecord(const QString& reply, const QLocale& locale) {
    const protocol::MeasurementTexts after = protocol::DecodeRecord(reply, locale);
    Require(after.measTime == protocol::TimeStampText(reply), "measTime", after.measTime);
    const QChar separator = locale.decimalPoint().front();
    for (const Box& box : Boxes) {
        const QString& shown = after.*box.text;
        const QString unit = QString::fromLatin1(box.unit);
        fuzzcheck::RequireValueBox(box.name, shown, unit, box.decimals, separator);
        const bool sizeBox = box.decimals == 0;
        if (sizeBox && shown.isEmpty()) {
            // Only a size the record does not give, or a diameter beside a side A, is empty.
            const auto given = [&reply](qsizetype position) {
                return reply.mid(position - 1, 2) != QStringLiteral("00");
            };
            Require(!given(box.position) || (box.position == 11 && given(13)), box.name,
                    QStringLiteral("empty although given"));
            continue;
        }
        Require(!shown.isEmpty(), box.name, shown);
        // Whatever is shown is read from this box's own field, never from its neighbours.
        const QString field = reply.mid(box.position - 1, box.length);
        const auto value = field.size() == box.length ? HexValue(field) : std::nullopt;
        const QString expected =
            value ? ScaledText(*value, box.decimals, separator) + unit : QStringLiteral("?") + unit;
        Require(shown == expected, box.name, shown + QStringLiteral(" from field ") + field);
    }
}

void CheckTimeStamp(const QString& reply) {
    const QString stamp = protocol::TimeStampText(reply);
    if (reply.size() < 10) {
        return;
    }
    Require(stamp.size() == 17, "time stamp length", stamp);
    const QString expected = QStringLiteral("20") + reply.left(2) + u'-' + reply.mid(2, 2) + u'-' +
                             reply.mid(4, 2) + QStringLiteral("  ") + reply.mid(6, 2) + u':' +
                             reply.mid(8, 2);
    Require(stamp == expected, "time stamp", stamp);
}

void CheckCount(const QString& reply) {
    const int count = protocol::CountFromReply(reply);
    Require(count >= 0 && count <= 0xFF, "count out of range", QString::number(count));
    const auto value = reply.size() >= 4 ? HexValue(reply.mid(2, 2)) : std::nullopt;
    if (value) {
        Require(count == static_cast<int>(*value), "count", QString::number(count));
    }
}

void CheckConversions(quint8 mode, const QString& text, const QLocale& locale) {
    const QString shown = protocol::HexDec(text, mode, locale);
    if (text.isEmpty() || mode > 2) {
        Require(shown.isEmpty(), "HexDec of empty text or unknown mode", shown);
    } else {
        fuzzcheck::RequireValueBox("HexDec", shown, QString(), mode, locale.decimalPoint().front());
        Require(!shown.isEmpty(), "HexDec empty", text);
        if (const auto value = HexValue(text); value && *value < (1u << 24)) {
            Require(shown == ScaledText(*value, mode, locale.decimalPoint().front()), "HexDec",
                    shown + QStringLiteral(" from ") + text);
        }
    }
    const qint16 asInt = protocol::HexToInt(text);
    if (text.isEmpty()) {
        Require(asInt == 0, "HexToInt of empty text", QString::number(asInt));
    } else if (const auto value = HexValue(text); value && *value <= 0x7FFF) {
        Require(asInt == static_cast<qint16>(*value), "HexToInt",
                QString::number(asInt) + QStringLiteral(" from ") + text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data),
                            std::min<std::size_t>(size, Module1::ReceiveCapacity));
    const QString reply = QString::fromStdU16String(cp1252::Decode(bytes));
    static const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    static const QLocale c = QLocale::c();

    CheckRecord(reply, c);
    CheckRecord(reply, swedish);
    CheckTimeStamp(reply);
    CheckCount(reply);

    if (!reply.isEmpty()) {
        const auto mode = static_cast<quint8>(bytes.front());
        const QString text = reply.mid(1);
        CheckConversions(mode % 4, text, c);
        CheckConversions(mode, text, swedish);
    }
    return 0;
}
