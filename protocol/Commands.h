#pragma once
// The instrument's command set: the texts sent, the pauses that follow them, the date-time line,
// and where the count of stored measurements sits in the reply to "X".

#include <QDateTime>
#include <QString>

#include <optional>

namespace protocol {

inline const QString CountCommand = QStringLiteral("X");
inline const QString ClockCommand = QStringLiteral("T");
inline const QString EraseCommand = QStringLiteral("Z");
inline const QString QuitCommand = QStringLiteral("Q");

constexpr int PauseAfterCountMs = 1000;
constexpr int PauseAfterConnectSelectionMs = 500;
constexpr int PauseAfterBrowseSelectionMs = 200;
constexpr int PauseAfterClockMs = 500;
constexpr int PauseAfterQuitMs = 500;

// "1".."9" for 1 to 9, "A" for 10, nothing for any other number.
std::optional<QString> SelectionCommand(int measurementNumber);

// YYYY-MM-DD
QString DateText(const QDate& date);
// YYYY-MM-DD HH:MM, 24-hour clock: 16 characters.
QString DateTimeText(const QDateTime& dateTime);
// The date-time text followed by CR LF.
QString DateTimeLine(const QString& dateTimeText);

// The number of stored measurements: characters 3 and 4 of the reply to "X", read by HexToInt.
int CountFromReply(const QString& reply);

} // namespace protocol
