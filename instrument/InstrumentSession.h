#pragma once
// The conversation with the instrument: each command the operator gives runs here as the
// instrument needs it (which calls, in which order, with which pauses), over Module1 and the
// platform's pause and clock. It keeps what has to outlive one command (the measurement number,
// the count, the last status and reply) and gives back what the window has to show. It knows
// nothing of widgets.

#include "Record.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class Module1;
class Platform;

namespace instrument {

// One step of the debug log. A number (a status, the device count) is kept apart from its label
// so that the window writes it in the log's number format.
struct LogStep {
    enum class Action { Clear, Replace, Append };
    Action action = Action::Append;
    QString text;
    std::optional<std::int32_t> number;
};

// What the reply to a selection turned out to be, or why Connect selected nothing.
enum class ReplyKind {
    Measurement,    // a record, decoded in SelectionResult::record
    NoAnswer,       // no new byte at all
    Unreadable,     // new bytes, but they do not start with a record
    NoMeasurements, // the instrument answered that it holds none, so nothing was selected
    // Connect got no count, and this is why:
    DriverMissing, // the library for the USB link is not installed
    NoInstrument,  // no device is listed
    OpenFailed,    // a device is listed but cannot be used (another program may hold it)
    NoCountAnswer, // the link works, but nothing came back to the question for the count
};

struct SelectionResult {
    std::int32_t measNr = 0;
    std::int32_t measCount = 0;
    ReplyKind kind = ReplyKind::NoAnswer;
    protocol::MeasurementTexts record;
};

// What one command leaves for the window to show.
struct Exchange {
    std::vector<LogStep> log;
    // The date-time text the command sent to the instrument, when it sent one.
    std::optional<QString> dateTimeText;
    // Set by the commands that select a measurement.
    std::optional<SelectionResult> selection;
};

class InstrumentSession {
public:
    InstrumentSession(Module1& link, Platform& platform);

    Exchange Connect();
    Exchange Previous();
    Exchange Next();
    Exchange SetClock();
    // The operator has already said yes.
    Exchange Erase();
    Exchange SendText(const QString& text);
    void Quit();

    std::int32_t LastStatus() const { return lastStatus_; }
    const QString& LastReply() const { return lastReply_; }
    std::int32_t MeasNr() const { return measNr_; }
    std::int32_t MeasCount() const { return measCount_; }

    // Selects measurement measNr as Next does, without the stepping: the selection character (1 to
    // 10), the pause, the date-time line, then its record read and classified.
    Exchange Select(std::int32_t measNr);

private:
    std::int32_t WriteText(const QString& text);
    // Into lastReply_. A reply of fewer bytes than needed that does not end its line leaves its
    // answer expected late. Free text and the clock's answer need a whole line.
    void ReadReply(std::int32_t bytesNeeded = std::numeric_limits<std::int32_t>::max());
    void SendDateTimeLine(Exchange& exchange);
    SelectionResult ReadSelectedMeasurement();
    // An answer to the last write may still come; remember when to stop waiting for it.
    void ExpectLateAnswer();
    // Before the queue is emptied for a new command: lets a late answer land first, so that it is
    // dropped with the rest and cannot be read as the new command's answer.
    void PurgeAfterLateAnswer();
    ReplyKind WhyNoCount(int deviceCount, bool deviceUsable) const;

    Module1& link_;
    Platform& platform_;
    std::int32_t lastStatus_ = 0;
    QString lastReply_;
    std::int32_t measNr_ = 0;
    std::int32_t measCount_ = 0;
    bool deviceOpened_ = false;
    std::int64_t lastWriteAtMs_ = 0;
    bool writtenSinceRead_ = false;
    std::optional<std::int64_t> lateAnswerDeadlineMs_;
};

} // namespace instrument
