#pragma once
// Measurements that tell themselves apart, for the suites that read many of them: measurement n
// was taken on 2010-03-0n at 09:4n (n modulo 10), round flue n * 10 mm, 2.5 m, area n m2, leak
// flow n / 10 l/s, limit 0.50 l/s. And the exact calls of selecting one as browsing does it.

#include "TraceLines.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline std::string NumberedRecord(int nr) {
    const auto hex = [](int value, int digits) {
        return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
    };
    const QString digit = QString::number(nr % 10);
    return (QStringLiteral("10030") + digit + QStringLiteral("094") + digit + hex(nr * 10, 2) +
            QStringLiteral("000019") + hex(nr * 100, 4) + hex(nr, 4) + hex(50, 4))
        .toStdString();
}

inline std::vector<std::string> NumberedRecords(int count) {
    std::vector<std::string> records;
    for (int nr = 1; nr <= count; ++nr) {
        records.push_back(NumberedRecord(nr));
    }
    return records;
}

// The time stamp the window shows for measurement nr.
inline QString NumberedTimeStamp(int nr) {
    return QStringLiteral("2010-03-0%1  09:4%1").arg(nr % 10);
}

// Selecting measurement nr as Next does, on the normal road: the queue emptied, the selection
// character, the pause, the date-time line, the record read.
inline QStringList ExpectedSelection(int nr,
                                     const std::string& dateTimeLine = "2010-03-07 09:45\r\n") {
    const std::string character(1, nr == 10 ? 'A' : static_cast<char>('0' + nr));
    return QStringList{QStringLiteral("FT_Purge(RX) -> 0"), ExpectedWrite(character),
                       QStringLiteral("Sleep(200)"), ExpectedWrite(dateTimeLine)} +
           ExpectedRead(NumberedRecord(nr) + "\r\n");
}
