#pragma once
// The simulator's trace as a QStringList, so that Qt Test prints both sides of a mismatch.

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
