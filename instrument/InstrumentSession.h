#pragma once
// The conversation with the instrument: each command the operator gives runs here as the
// instrument needs it (which calls, in which order, with which pauses), over Module1 and the
// platform's pause and clock. It keeps what has to outlive one command (the measurement number,
// the count, the last status and reply) and gives back what the window has to show. It knows
// nothing of widgets.

#include "Record.h"

#include <QString>

#include <cstdint>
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
    Measurement,     // a record, decoded in SelectionResult::record
    NoAnswer,        // no new byte at all
    Unreadable,      // new bytes, but they do not start with a record
    UnreadableCount, // Connect: the answer to "X" holds no count, so nothing was selected
    NoMeasurements,  // the instrument answered that it holds none, so nothing was selected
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

// What the window does while a click waits for its answer beyond the pauses the instrument needs:
// it may say so and keep itself painted. Called on the thread the command runs on.
class AnswerWait {
public:
    virtual ~AnswerWait() = default;
    // The pauses are over and the answer has not fully come; Pause follows until it has, or until
    // the wait is given up.
    virtual void Begin() = 0;
    // One slice of the wait: the caller's pause, through the platform.
    virtual void Pause(int milliseconds) = 0;
};

class InstrumentSession {
public:
    // Past this, counted from its command, an answer is taken as lost.
    static constexpr std::int64_t LongestAnswerMs = 10'000;

    InstrumentSession(Module1& link, Platform& platform);

    Exchange Connect();
    Exchange Previous();
    Exchange Next();
    // Selects measurement measNr as Next does, without stepping: the selection character (for 1
    // to 10), the pause, the date-time line, the read. Browsing goes on from it.
    Exchange Select(std::int32_t measNr);
    // The same for the list of all measurements, which may run on a thread of its own: browsing
    // goes on from the measurement the window shows, whatever the list reads.
    Exchange ReadMeasurement(std::int32_t measNr);
    Exchange SetClock();
    // The operator has already said yes.
    Exchange Erase();
    Exchange SendText(const QString& text);
    void Quit();

    std::int32_t LastStatus() const { return lastStatus_; }
    const QString& LastReply() const { return lastReply_; }
    std::int32_t MeasNr() const { return measNr_; }
    std::int32_t MeasCount() const { return measCount_; }
    // Whether MeasCount is what the instrument holds now: not before a Connect found a count, nor
    // after the memory was erased.
    bool CountKnown() const { return countKnown_; }

    // Null: the waits are plain pauses.
    void SetAnswerWait(AnswerWait* wait) { answerWait_ = wait; }

private:
    // The two answers the program reads. Everything else the instrument may say (to the
    // date-time line, "T", "Z", free text) is no record and no count reply, which is how it is
    // told apart from them.
    enum class Shape { Record, Count };
    struct Awaited {
        std::optional<QString> answer; // from its first character on
        // Bytes came that are not whole lines of other answers: something stood where it belongs.
        bool garbled = false;
        // The answer's line has ended. Whole for what the program reads of it (30 characters of a
        // record, 4 of a count reply), an answer whose line goes on leaves the link out of step:
        // where its rest ends the next answer begins, so nothing may be purged (the purge could
        // leave a rest that reads as a record) until a barrier reads the rest as part of its line.
        bool lineEnded = false;
    };

    std::int32_t WriteText(const QString& text);
    // One read, with the pause ReadReply makes or without; returns the new bytes, less the rest of
    // the line of an answer already taken.
    QString Read(bool pause);
    // Empties the receive queue: only in step, when nothing the program reads can be cut in two.
    void Purge();
    // The read the command prescribes, then reading on while the answer has not fully come, until
    // LongestAnswerMs after sentAtMs.
    Awaited ReadAnswer(Shape shape, std::int64_t sentAtMs);
    // Brings the link back in step after an answer was lost: whatever is on its way stands in front
    // of the answer to "X", and is thrown away with it. Refreshes the count.
    bool Resynchronise(Exchange& exchange);
    // Measurement measNr selected, the pause, the date-time line if asked for, the read; the link
    // brought back in step first when it is not.
    Exchange SelectMeasurement(std::int32_t measNr, bool withDateTimeLine);
    void SendDateTimeLine(Exchange& exchange);
    SelectionResult ReadSelectedMeasurement(std::int32_t measNr, bool selected,
                                            std::int64_t sentAtMs);
    ReplyKind WhyNoCount(int deviceCount, bool deviceUsable) const;

    Module1& link_;
    Platform& platform_;
    AnswerWait* answerWait_ = nullptr;
    std::int32_t lastStatus_ = 0;
    QString lastReply_;
    std::int32_t measNr_ = 0;
    std::int32_t measCount_ = 0;
    bool countKnown_ = false;
    bool deviceOpened_ = false;
    // Every answer the program read was read whole in its own click, so the next record or count
    // that comes answers the next command. Lost after an answer did not come in time, or after free
    // text that may have asked for one; a count reply brings it back.
    bool inStep_ = true;
    // What came behind the last line end since the last purge: the front of a line still coming.
    QString tail_;
    // An answer was taken before its line ended: the bytes up to that line end are its rest.
    bool skipToLineEnd_ = false;
    QString skippedCr_;
};

} // namespace instrument
