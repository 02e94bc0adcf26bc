#include "Commands.h"

#include "Record.h"

#include <QLocale>

namespace protocol {

std::optional<QString> SelectionCommand(int measurementNumber) {
    if (measurementNumber >= 1 && measurementNumber <= 9)
        return QString::number(measurementNumber);
    if (measurementNumber == 10)
        return QStringLiteral("A");
    return std::nullopt;
}

// The C locale keeps the digits ASCII whatever the user's settings are.
QString DateText(const QDate& date) {
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeText(const QDate& date, int hour, int minute) {
    return DateText(date) + QStringLiteral(" %1:%2")
                                .arg(hour, 2, 10, QLatin1Char('0'))
                                .arg(minute, 2, 10, QLatin1Char('0'));
}

QString DateTimeLine(const QString& dateTimeText) {
    return dateTimeText + QStringLiteral("\r\n");
}

int CountFromReply(const QString& reply) {
    // A reply too short to hold both digits counts as nothing stored, like any other non-hex field.
    constexpr qsizetype countPosition = 2;
    if (reply.size() < CountReplyLength)
        return 0;
    return HexToInt(reply.mid(countPosition, CountReplyLength - countPosition));
}

} // namespace protocol
