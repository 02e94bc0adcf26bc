#pragma once
// The simulator's trace as a QStringList, so that Qt Test prints both sides of a mismatch, and the
// expected lines of the calls every exchange makes, written out by hand.

#include "Trace.h"

#include <QString>
#include <QStringList>

inline QStringList TraceLines(const Trace& trace) {
    QStringList lines;
    for (const std::string& line : trace.Lines()) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

inline QString QuotedBytes(const std::string& bytes) {
    return QString::fromStdString(Trace::Quote(bytes));
}

// ReadReply: its pause, then the queued count and the bytes taken.
inline QStringList ExpectedRead(const std::string& reply) {
    return {QStringLiteral("Sleep(500)"),
            QStringLiteral("FT_GetStatus() -> 0 rx=%1").arg(reply.size()),
            QStringLiteral("FT_Read(%1) -> 0 %2").arg(reply.size()).arg(QuotedBytes(reply))};
}

inline QString ExpectedWrite(const std::string& bytes, int status = 0) {
    return QStringLiteral("FT_Write(%1, %2) -> %3")
        .arg(QuotedBytes(bytes))
        .arg(bytes.size())
        .arg(status);
}

// ReadQueued: ReadReply without its pause.
inline QStringList ExpectedQueuedRead(const std::string& reply) {
    return ExpectedRead(reply).mid(1);
}
