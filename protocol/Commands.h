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

// The instrument's serial line runs at this rate; the rest of the line settings are fixed by the
// link's own operations.
constexpr int BaudRate = 9600;

constexpr int PauseAfterCountMs = 1000;
constexpr int PauseAfterConnectSelectionMs = 500;
constexpr int PauseAfterBrowseSelectionMs = 200;
constexpr int PauseAfterClockMs = 500;
constexpr int PauseAfterQuitMs = 500;

// "1".."9" for 1 to 9, "A" for 10, nothing for any other number.
std::optional<QString> SelectionCommand(int measurementNumber);

// YYYY-MM-DD
QString DateText(const QDate& date);
// YYYY-MM-DD HH:MM, 24-hour clock: 16 characters. Built from the hour and minute alone, so a clock
// that reports a leap second (second 60) still gives the minute it is in.
QString DateTimeText(const QDate& date, int hour, int minute);
// The date-time text followed by CR LF.
QString DateTimeLine(const QString& dateTimeText);

// The number of stored measurements: characters 3 and 4 of the reply to "X", read by HexToInt. A
// reply that brought fewer new bytes than this did not bring the count.
constexpr int CountReplyLength = 4;
int CountFromReply(const QString& reply);

} // namespace protocol
