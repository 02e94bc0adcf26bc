#include "InstrumentSession.h"

#include "Commands.h"
#include "LocalTime.h"
#include "Module1.h"
#include "Platform.h"

#include <algorithm>
#include <utility>

namespace instrument {

namespace {

const QString WriteOkText = QStringLiteral("Write OK");
const QString LineEnd = QStringLiteral("\r\n");

// The instrument answers within a few hundred milliseconds: before a new command goes out, an
// answer still owed is waited for until this long after its command.
constexpr std::int64_t LateAnswerWaitMs = 2000;
// An answer still owed this long after its command is taken as lost.
constexpr std::int64_t LostAnswerMs = 10000;
constexpr int PollMs = 50;
// At 9600 baud a byte takes about a millisecond: a queue that has not grown for this long holds
// the whole of what the instrument said.
constexpr int QuietLineMs = 50;

LogStep Clear() {
    return {LogStep::Action::Clear, {}, std::nullopt};
}
LogStep Line(const QString& text) {
    return {LogStep::Action::Append, text, std::nullopt};
}
LogStep Status(const QString& label, std::int32_t status) {
    return {LogStep::Action::Append, label, status};
}

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Characters 3 and 4 of the answer to "X" are the count; anything else there is no count.
bool HoldsCount(const QString& answer) {
    return answer.size() >= protocol::CountReplyLength && IsHexDigit(answer.at(2)) &&
           IsHexDigit(answer.at(3));
}

template <typename Items, typename Predicate> void EraseIf(Items& items, Predicate predicate) {
    items.erase(std::remove_if(items.begin(), items.end(), predicate), items.end());
}

} // namespace

InstrumentSession::InstrumentSession(Module1& link, Platform& platform)
    : link_(link), platform_(platform) {}

bool InstrumentSession::Fits(const QString& line, Shape shape) {
    switch (shape) {
    case Shape::Record:
        return protocol::IsRecord(line);
    case Shape::Count:
        return HoldsCount(line);
    case Shape::AnyLine:
        return true;
    }
    return true;
}

qsizetype InstrumentSession::LengthOf(Shape shape) {
    switch (shape) {
    case Shape::Record:
        return protocol::RecordLength;
    case Shape::Count:
        return protocol::CountReplyLength;
    case Shape::AnyLine:
        break;
    }
    // Nothing tells when free text is whole: what came of it is taken as all of it. A rest that
    // comes later stands in front of the next answer and makes that one unreadable, never another.
    return 1;
}

std::int32_t InstrumentSession::WriteText(const QString& text) {
    return link_.WriteText(text.toStdU16String());
}

std::optional<std::uint64_t> InstrumentSession::WriteCommand(const QString& text, bool certain,
                                                             Shape shape) {
    const std::int64_t sentAt = platform_.SteadyMs();
    lastStatus_ = WriteText(text);
    if (lastStatus_ != 0 || text.isEmpty()) {
        return std::nullopt;
    }
    owed_.push_back({nextId_, certain, shape, sentAt, false});
    return nextId_++;
}

bool InstrumentSession::OwesAnswer() const {
    return std::any_of(owed_.begin(), owed_.end(), [](const Owed& o) { return o.certain; });
}

std::int64_t InstrumentSession::LatestOwedAnswerSentAtMs() const {
    std::int64_t latest = 0;
    for (const Owed& o : owed_) {
        if (o.certain) {
            latest = std::max(latest, o.sentAtMs);
        }
    }
    return latest;
}

qsizetype InstrumentSession::SkipEarlierAnswers(const QString& bytes, qsizetype from,
                                                std::optional<std::uint64_t> mine,
                                                bool& skippedLines) {
    qsizetype pos = from;
    while (!owed_.empty() && (!mine || owed_.front().id != *mine)) {
        const qsizetype end = bytes.indexOf(LineEnd, pos);
        // Without its line end, the rest is the front of one answer.
        const QString line = end < 0 ? bytes.mid(pos) : bytes.mid(pos, end - pos);
        if (end < 0 && line.isEmpty()) {
            break;
        }
        if (!owed_.front().certain) {
            // A line that fits the next answer owed is that answer: the date-time line in front
            // of it went unanswered, or its answer was emptied out of the queue.
            const auto next = std::find_if(owed_.begin() + 1, owed_.end(),
                                           [](const Owed& o) { return o.certain; });
            if (next != owed_.end() && Fits(line, next->shape)) {
                owed_.pop_front();
                continue;
            }
        }
        if (end < 0) {
            owed_.front().partSeen = true;
            break;
        }
        if (TakenByDateTimeLine(line)) {
            pos = end + LineEnd.size();
            continue;
        }
        skippedLines |= owed_.front().certain;
        owed_.pop_front();
        pos = end + LineEnd.size();
    }
    return pos;
}

bool InstrumentSession::TakenByDateTimeLine(const QString& line) {
    // What the instrument says to a date-time line may come ahead of slower answers to commands
    // given before it. A line that cannot be the front answer is taken for it, and the answer
    // stays owed.
    if (owed_.empty() || !owed_.front().certain || Fits(line, owed_.front().shape)) {
        return false;
    }
    const auto dateTimeLine =
        std::find_if(owed_.begin() + 1, owed_.end(), [](const Owed& o) { return !o.certain; });
    if (dateTimeLine == owed_.end()) {
        return false;
    }
    owed_.erase(dateTimeLine);
    return true;
}

InstrumentSession::Answer InstrumentSession::ReadReply(std::optional<std::uint64_t> mine) {
    lastReply_ = QString::fromStdU16String(link_.ReadReply());
    const QString bytes = lastReply_.left(link_.BytesReturned());
    bool skippedLines = false;
    Answer answer;
    answer.start = SkipEarlierAnswers(bytes, 0, mine, skippedLines);
    const bool mineIsNext = mine && !owed_.empty() && owed_.front().id == *mine;
    if (!mine || mineIsNext) {
        answer.length = bytes.size() - answer.start;
    }
    if (!mineIsNext) {
        if (mine && skippedLines) {
            suspect_ = mine;
        }
        return answer;
    }
    qsizetype end = bytes.indexOf(LineEnd, answer.start);
    // Behind a line taken for the date-time line's, the answer may have come too; if not, that
    // line stands as this command's unreadable answer, and the answer stays owed.
    while (end >= 0 && end + LineEnd.size() < bytes.size() &&
           TakenByDateTimeLine(bytes.mid(answer.start, end - answer.start))) {
        answer.start = end + LineEnd.size();
        end = bytes.indexOf(LineEnd, answer.start);
    }
    answer.length = bytes.size() - answer.start;
    if (end >= 0 && TakenByDateTimeLine(bytes.mid(answer.start, end - answer.start))) {
        answer.lineEnded = true;
        return answer;
    }
    answer.lineEnded = end >= 0;
    if (answer.lineEnded || answer.length >= LengthOf(owed_.front().shape)) {
        owed_.pop_front();
        // What the instrument said to the date-time line behind this command, if anything.
        bool ignored = false;
        if (answer.lineEnded) {
            SkipEarlierAnswers(bytes, end + LineEnd.size(), std::nullopt, ignored);
        }
    } else if (answer.length > 0) {
        owed_.front().partSeen = true;
    } else if (skippedLines) {
        suspect_ = mine;
    }
    return answer;
}

void InstrumentSession::SendDateTimeLine(Exchange& exchange) {
    // The instrument stores this as the time of what it does next: it must be the time now, not
    // the time the program was started.
    const QString text = DateTimeTextOf(platform_.Now());
    exchange.dateTimeText = text;
    WriteCommand(protocol::DateTimeLine(text), false, Shape::AnyLine);
}

void InstrumentSession::PurgeBeforeCommand() {
    bool arrived = false;
    while (OwesAnswer()) {
        const std::int64_t now = platform_.SteadyMs();
        const std::int64_t deadline = LatestOwedAnswerSentAtMs() + LateAnswerWaitMs;
        if (link_.QueuedBytes() > 0) {
            arrived = true;
            ReadReply(std::nullopt);
            if (now < deadline) {
                continue;
            }
        }
        if (now >= deadline) {
            break;
        }
        platform_.Sleep(static_cast<int>(std::min<std::int64_t>(PollMs, deadline - now)));
    }
    if (!arrived) {
        // Nothing came in all this time: an answer begun is all there is of it, and a line that
        // was taken for an earlier command's answer was the suspect's own.
        EraseIf(owed_, [this](const Owed& o) {
            return o.certain && (o.partSeen || (suspect_ && o.id == *suspect_));
        });
    }
    suspect_.reset();
    const std::int64_t now = platform_.SteadyMs();
    EraseIf(owed_, [now](const Owed& o) { return now - o.sentAtMs > LostAnswerMs; });
    if (OwesAnswer()) {
        // The queue now holds, or will, the answers still owed: the next read skips them.
        return;
    }

    if (eraseAnswerDeadlineMs_) {
        const std::int64_t deadline = *std::exchange(eraseAnswerDeadlineMs_, std::nullopt);
        std::int32_t seen = 0;
        for (std::int64_t t = platform_.SteadyMs(); t < deadline; t = platform_.SteadyMs()) {
            const std::int32_t queued = link_.QueuedBytes();
            if (queued > 0 && queued == seen) {
                break;
            }
            seen = queued;
            platform_.Sleep(static_cast<int>(std::min<std::int64_t>(QuietLineMs, deadline - t)));
        }
    }
    link_.PurgeReceiveQueue();
}

void InstrumentSession::Forget() {
    owed_.clear();
    suspect_.reset();
    eraseAnswerDeadlineMs_.reset();
}

SelectionResult InstrumentSession::ReadSelectedMeasurement(std::optional<std::uint64_t> selection) {
    const Answer answer = ReadReply(selection);
    SelectionResult result{measNr_, measCount_, ReplyKind::Measurement, {}};
    // Fewer new bytes than a record: what stands at the record's positions is in part the tail of
    // an earlier reply, not this measurement. Bytes when nothing was selected answer nothing.
    const QString reply = lastReply_.mid(answer.start);
    if (answer.length == 0) {
        result.kind = ReplyKind::NoAnswer;
    } else if (!selection || answer.length < protocol::RecordLength || !protocol::IsRecord(reply)) {
        result.kind = ReplyKind::Unreadable;
    } else {
        result.record = protocol::DecodeRecord(reply);
    }
    return result;
}

Exchange InstrumentSession::Connect() {
    Exchange exchange;
    std::vector<LogStep>& log = exchange.log;
    log.push_back(Clear());
    const int deviceCount = link_.GetDeviceCount();
    log.push_back(
        {LogStep::Action::Replace, QStringLiteral("Antal funna enheter = "), deviceCount});
    // The first six characters name the converter chip ("FT232R"), which is what a person
    // reading the log needs; the rest of the description is the vendor's wording.
    const QString description = QString::fromStdU16String(link_.GetDeviceDescription());
    log.push_back(Line(QStringLiteral("Beskrivning = ") + description.left(6)));

    const std::int32_t openStatus = link_.OpenDevice();
    if (openStatus == 0) {
        // A new connection: nothing said on an earlier one will come.
        Forget();
    }
    lastStatus_ = openStatus;
    log.push_back(Status(QStringLiteral("Open = "), lastStatus_));
    bool configured = true;
    lastStatus_ = link_.SetBaudRate(protocol::BaudRate);
    configured &= lastStatus_ == 0;
    log.push_back(Status(QStringLiteral("Set BaudRate = "), lastStatus_));
    lastStatus_ = link_.SetDataCharacteristics();
    configured &= lastStatus_ == 0;
    log.push_back(Status(QStringLiteral("Set Characteristics = "), lastStatus_));
    lastStatus_ = link_.SetFlowControl();
    configured &= lastStatus_ == 0;
    log.push_back(Status(QStringLiteral("Set FlowControl = "), lastStatus_));
    lastStatus_ = link_.SetTimeouts();
    configured &= lastStatus_ == 0;
    log.push_back(Status(QStringLiteral("Set Timeouts = "), lastStatus_));
    // A second open of the device this program already holds fails, and the first handle serves,
    // as long as the library still takes it: after an unplug it does not.
    const bool deviceUsable = openStatus == 0 || (deviceOpened_ && configured);
    if (!deviceUsable) {
        Forget();
    }
    deviceOpened_ = deviceUsable;

    // Whatever the instrument said since the last read (its answer to "Z", noise) would come out
    // in front of the count.
    PurgeBeforeCommand();
    const auto countCommand = WriteCommand(protocol::CountCommand, true, Shape::Count);
    platform_.Sleep(protocol::PauseAfterCountMs);
    log.push_back(Status(QStringLiteral("Write = "), lastStatus_));

    const Answer answer = ReadReply(countCommand);
    // Characters 3 and 4 of an older, longer reply (a record's month) are no count, nor are those
    // of an answer only begun.
    const QString reply = lastReply_.mid(answer.start, answer.length);
    const bool answered =
        answer.length >= protocol::CountReplyLength || (answer.length > 0 && answer.lineEnded);
    const bool readable = answered && HoldsCount(reply);
    measCount_ = readable ? protocol::CountFromReply(reply) : 0;
    measNr_ = 1;
    if (measCount_ <= 0) {
        ReplyKind why = ReplyKind::NoMeasurements;
        if (!answered) {
            why = WhyNoCount(deviceCount, deviceUsable);
        } else if (!readable) {
            why = ReplyKind::UnreadableCount;
        }
        exchange.selection = SelectionResult{measNr_, measCount_, why, {}};
        return exchange;
    }

    PurgeBeforeCommand();
    const auto selection = WriteCommand(*protocol::SelectionCommand(measNr_), true, Shape::Record);
    platform_.Sleep(protocol::PauseAfterConnectSelectionMs);
    SendDateTimeLine(exchange);
    exchange.selection = ReadSelectedMeasurement(selection);
    return exchange;
}

ReplyKind InstrumentSession::WhyNoCount(int deviceCount, bool deviceUsable) const {
    if (!link_.DriverPresent()) {
        return ReplyKind::DriverMissing;
    }
    if (deviceCount <= 0) {
        return ReplyKind::NoInstrument;
    }
    return deviceUsable ? ReplyKind::NoCountAnswer : ReplyKind::OpenFailed;
}

Exchange InstrumentSession::Previous() {
    Exchange exchange;
    measNr_ = std::max(measNr_ - 1, 1);
    PurgeBeforeCommand();
    const auto command = protocol::SelectionCommand(measNr_);
    std::optional<std::uint64_t> selection;
    if (command) {
        selection = WriteCommand(*command, true, Shape::Record);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Above measurement 10 nothing is written, and a status left by another command must not be
    // reported as this one's.
    if (command && lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement(selection);
    return exchange;
}

Exchange InstrumentSession::Next() {
    return Select(std::min(measNr_ + 1, measCount_));
}

Exchange InstrumentSession::Select(std::int32_t measNr) {
    Exchange exchange;
    measNr_ = measNr;
    PurgeBeforeCommand();
    std::optional<std::uint64_t> selection;
    if (const auto command = protocol::SelectionCommand(measNr_)) {
        selection = WriteCommand(*command, true, Shape::Record);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Kept as the instrument has always been driven: stepping forward sends the date-time line
    // after the selection, stepping back does not. The instrument answers the selection either way.
    SendDateTimeLine(exchange);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement(selection);
    return exchange;
}

Exchange InstrumentSession::SetClock() {
    Exchange exchange;
    exchange.log.push_back(Clear());
    const auto clock = WriteCommand(protocol::ClockCommand, true, Shape::AnyLine);
    platform_.Sleep(protocol::PauseAfterClockMs);
    SendDateTimeLine(exchange);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    ReadReply(clock);
    return exchange;
}

Exchange InstrumentSession::Erase() {
    const std::int64_t sentAt = platform_.SteadyMs();
    // Nothing reads what the instrument may say to it; the next selection must not.
    if (WriteCommand(protocol::EraseCommand, false, Shape::AnyLine)) {
        eraseAnswerDeadlineMs_ = sentAt + LateAnswerWaitMs;
    }
    return {};
}

Exchange InstrumentSession::SendText(const QString& text) {
    Exchange exchange;
    exchange.log.push_back(Clear());
    const auto command = WriteCommand(text, true, Shape::AnyLine);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    const Answer answer = ReadReply(command);
    // What answered earlier commands is not this text's answer.
    exchange.log.push_back(Line(QStringLiteral("Send Read = ") + lastReply_.mid(answer.start)));
    return exchange;
}

void InstrumentSession::Quit() {
    lastStatus_ = WriteText(protocol::QuitCommand);
    platform_.Sleep(protocol::PauseAfterQuitMs);
    link_.CloseDevice();
    deviceOpened_ = false;
    Forget();
}

} // namespace instrument
