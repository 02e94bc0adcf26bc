#pragma once
// The text of the debug log: lines joined by CR LF, so a log that was cleared starts with an empty
// line; a line ends at its first NUL (replies arrive in a fixed buffer padded with NULs); numbers
// in the counters' format.

#include "InstrumentSession.h"

#include <QString>

namespace instrument {

class LogText {
public:
    void Apply(const LogStep& step);
    // What stands in the log now, e.g. after the operator typed into it.
    void Reset(const QString& text) { text_ = text; }
    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace instrument
