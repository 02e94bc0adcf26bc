#pragma once
// The conversation with the instrument: each command the operator gives runs here as the
// instrument needs it (which calls, in which order, with which pauses), over Module1 and the
// platform's pause and clock. It keeps what has to outlive one command (the measurement number,
// the count, the last status and reply) and gives back what the window has to show. It knows
// nothing of widgets.

#include "Record.h"

#include <QString>

#include <cstdint>
#include <deque>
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

class InstrumentSession {
public:
    InstrumentSession(Module1& link, Platform& platform);

    Exchange Connect();
    Exchange Previous();
    Exchange Next();
    // Selects measurement measNr as Next does, without stepping: the selection character (for 1
    // to 10), the pause, the date-time line, the read.
    Exchange Select(std::int32_t measNr);
    Exchange SetClock();
    // The operator has already said yes.
    Exchange Erase();
    Exchange SendText(const QString& text);
    void Quit();

    std::int32_t LastStatus() const { return lastStatus_; }
    const QString& LastReply() const { return lastReply_; }
    std::int32_t MeasNr() const { return measNr_; }
    std::int32_t MeasCount() const { return measCount_; }

    // The window shows measNr again after a reading of other measurements that chose none of them:
    // the next step goes on from the one shown. Nothing is sent; each step selects anew.
    void ResumeAt(std::int32_t measNr) { measNr_ = measNr; }

private:
    // What the instrument says, it says in the order of the commands. Each command it answers owes
    // one answer; the date-time line may or may not be answered. A read skips the lines that answer
    // earlier commands and takes this command's answer from its own place.
    enum class Shape { Record, Count, AnyLine };
    struct Owed {
        std::uint64_t id = 0;
        bool certain = true; // false: the instrument may say nothing to it
        Shape shape = Shape::AnyLine;
        std::int64_t sentAtMs = 0;
        bool partSeen = false; // some bytes of it came, its line end did not
    };
    // Where this command's answer stands in the bytes of a read, if anything of it came.
    struct Answer {
        qsizetype start = 0;
        qsizetype length = 0; // 0 when nothing of it came
        bool lineEnded = false;
    };
    // Whether a line can be the answer owed in this shape; a line that cannot, in front of it, is
    // what the instrument said to a date-time line.
    static bool Fits(const QString& line, Shape shape);
    // How many bytes make an answer of this shape whole when no line end follows them.
    static qsizetype LengthOf(Shape shape);

    std::int32_t WriteText(const QString& text);
    // The write, and the answer it is owed when it went out.
    std::optional<std::uint64_t> WriteCommand(const QString& text, bool certain, Shape shape);
    // Into lastReply_; the lines that answer earlier commands are skipped.
    Answer ReadReply(std::optional<std::uint64_t> mine);
    // Takes the lines of bytes that answer what is owed before mine (all of it without mine) and
    // returns where the next unclaimed byte stands.
    qsizetype SkipEarlierAnswers(const QString& bytes, qsizetype from,
                                 std::optional<std::uint64_t> mine, bool& skippedLines);
    // Takes the line for what the instrument said to a date-time line, when it cannot be the front
    // answer.
    bool TakenByDateTimeLine(const QString& line);
    bool OwesAnswer() const;
    std::int64_t LatestOwedAnswerSentAtMs() const;
    void SendDateTimeLine(Exchange& exchange);
    SelectionResult ReadSelectedMeasurement(std::optional<std::uint64_t> selection);
    // Before the queue is emptied for a new command: answers still owed are waited for and read off
    // as they land, so that none is taken for the new command's. An answer still owed when the
    // wait ends keeps the queue from being emptied; the new command's read skips it.
    void PurgeBeforeCommand();
    // On a new connection, or none: nothing said on the old one will be read.
    void Forget();
    ReplyKind WhyNoCount(int deviceCount, bool deviceUsable) const;

    Module1& link_;
    Platform& platform_;
    std::int32_t lastStatus_ = 0;
    QString lastReply_;
    std::int32_t measNr_ = 0;
    std::int32_t measCount_ = 0;
    bool deviceOpened_ = false;
    std::deque<Owed> owed_;
    std::uint64_t nextId_ = 1;
    // A read gave its first line to an earlier command and found nothing of its own: if nothing
    // comes at all while the next command waits, that line was this command's, and the earlier
    // answer is lost.
    std::optional<std::uint64_t> suspect_;
    // Whatever the instrument says to "Z" is read by nobody: the next purge lets it land first.
    std::optional<std::int64_t> eraseAnswerDeadlineMs_;
};

} // namespace instrument
