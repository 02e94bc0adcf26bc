#include "InstrumentSession.h"

#include "Commands.h"
#include "LocalTime.h"
#include "Module1.h"
#include "Platform.h"

#include <algorithm>

namespace instrument {

namespace {

const QString WriteOkText = QStringLiteral("Write OK");
const QString LineEnd = QStringLiteral("\r\n");

constexpr int PollMs = 50;
// An instrument that ends no line would make the front of the line still coming grow for ever.
constexpr qsizetype MaxTail = 1024;
constexpr qsizetype DateTimeDigits = 10;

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

// Characters 3 and 4 of the answer to "X" are the count.
bool HoldsCount(const QString& answer) {
    return answer.size() >= protocol::CountReplyLength && IsHexDigit(answer.at(2)) &&
           IsHexDigit(answer.at(3));
}

// Whether these characters, still without their line end, may grow into a record.
bool MayBecomeRecord(const QString& text) {
    const qsizetype checked = std::min<qsizetype>(text.size(), protocol::RecordLength);
    for (qsizetype i = 0; i < checked; ++i) {
        const QChar c = text.at(i);
        if (i < DateTimeDigits ? (c < u'0' || c > u'9') : !IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// The count reply is told from everything else strictly, since a barrier throws away all in front
// of it: a line shorter than a record with characters 3 and 4 hexadecimal; without its line end, at
// least those four characters, and no beginning of a record.
bool IsCountReply(const QString& line, bool ended) {
    if (!HoldsCount(line)) {
        return false;
    }
    return ended ? line.size() < protocol::RecordLength : !MayBecomeRecord(line);
}

struct Found {
    std::optional<qsizetype> at;
    // What came holds something that cannot be another command's answer: a line as long as a
    // record that is none, or characters whose line has not ended.
    bool garbled = false;
};

// The record owed stands behind whole lines that are no records (what the instrument said to the
// date-time line, "T", "Z" or free text): nothing the program does not read is a record.
Found FindRecord(const QString& bytes) {
    Found found;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const QString rest = bytes.mid(pos);
        if (protocol::IsRecord(rest)) {
            found.at = pos;
            return found;
        }
        const qsizetype end = bytes.indexOf(LineEnd, pos);
        if (end < 0) {
            found.garbled = true;
            return found;
        }
        found.garbled |= end - pos >= protocol::RecordLength;
        pos = end + LineEnd.size();
    }
    return found;
}

// The count reply, behind whatever came in front of it: answers that were given up on, records
// among them, are skipped.
Found FindCount(const QString& bytes) {
    Found found;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf(LineEnd, pos);
        const QString line = end < 0 ? bytes.mid(pos) : bytes.mid(pos, end - pos);
        if (IsCountReply(line, end >= 0)) {
            found.at = pos;
            return found;
        }
        if (end < 0) {
            if (protocol::IsRecord(line)) {
                // A record without its line end, and something behind it.
                pos += protocol::RecordLength;
                continue;
            }
            found.garbled |= !MayBecomeRecord(line);
            return found;
        }
        found.garbled |= !protocol::IsRecord(line);
        pos = end + LineEnd.size();
    }
    return found;
}

// How many whole records and count replies these bytes hold.
int ReadableAnswersIn(const QString& bytes) {
    int answers = 0;
    for (qsizetype pos = 0, end = 0; (end = bytes.indexOf(LineEnd, pos)) >= 0;
         pos = end + LineEnd.size()) {
        const QString line = bytes.mid(pos, end - pos);
        answers += protocol::IsRecord(line) || IsCountReply(line, true) ? 1 : 0;
    }
    return answers;
}

// Free text goes to the instrument as it stands; its characters that are commands whose answers
// the program reads may each bring one.
int ReadableAnswersAskedBy(const QString& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](QChar c) {
        return c == u'X' || c == u'A' || (c >= u'1' && c <= u'9');
    }));
}

} // namespace

InstrumentSession::InstrumentSession(Module1& link, Platform& platform)
    : link_(link), platform_(platform) {}

std::int32_t InstrumentSession::WriteText(const QString& text) {
    return link_.WriteText(text.toStdU16String());
}

QString InstrumentSession::Read(bool pause) {
    lastReply_ = QString::fromStdU16String(pause ? link_.ReadReply() : link_.ReadQueued());
    QString bytes = lastReply_.left(link_.BytesReturned());
    if (skipToLineEnd_) {
        // The rest of the line of an answer already taken: no answer of its own.
        const QString seen = skippedCr_ + bytes;
        const qsizetype end = seen.indexOf(LineEnd);
        skippedCr_ = end < 0 && seen.endsWith(u'\r') ? QStringLiteral("\r") : QString();
        bytes = end < 0 ? QString() : seen.mid(end + LineEnd.size());
        skipToLineEnd_ = end < 0;
    }
    // What stands behind the last line end is the front of a line still coming.
    const QString stream = tail_ + bytes;
    const qsizetype lastEnd = stream.lastIndexOf(LineEnd);
    tail_ = lastEnd < 0 ? stream.right(MaxTail) : stream.mid(lastEnd + LineEnd.size());
    return bytes;
}

void InstrumentSession::Purge() {
    link_.PurgeReceiveQueue();
    tail_.clear();
}

InstrumentSession::Awaited InstrumentSession::ReadAnswer(Shape shape, std::int64_t sentAtMs) {
    // Out of step, nothing was purged since the line that the last read cut: it is read whole.
    QString received = tail_;
    received += Read(true);
    bool waiting = false;
    for (;;) {
        const Found found = shape == Shape::Record ? FindRecord(received) : FindCount(received);
        if (found.at) {
            const QString answer = received.mid(*found.at);
            const bool lineEnded = answer.contains(LineEnd);
            if (!lineEnded) {
                // Whatever comes until the line ends belongs to this answer, read or not.
                skipToLineEnd_ = true;
                skippedCr_.clear();
                tail_.clear();
            }
            return {answer, false, lineEnded};
        }
        const std::int64_t left = sentAtMs + LongestAnswerMs - platform_.SteadyMs();
        // A link that fails (the instrument unplugged) brings nothing more.
        if (left <= 0 || link_.LinkStatus() != 0) {
            return {std::nullopt, found.garbled};
        }
        if (!waiting) {
            waiting = true;
            if (answerWait_ != nullptr) {
                answerWait_->Begin();
            }
        }
        const int pause = static_cast<int>(std::min<std::int64_t>(PollMs, left));
        if (answerWait_ != nullptr) {
            answerWait_->Pause(pause);
        } else {
            platform_.Sleep(pause);
        }
        if (link_.QueuedBytes() > 0) {
            received += Read(false);
        }
    }
}

bool InstrumentSession::Resynchronise(Exchange& exchange) {
    // Nothing is purged: a purge could cut an answer still coming in two, and its rest could pass
    // for a count reply.
    const std::int64_t sentAt = platform_.SteadyMs();
    lastStatus_ = WriteText(protocol::CountCommand);
    platform_.Sleep(protocol::PauseAfterCountMs);
    exchange.log.push_back(Status(QStringLiteral("Write X = "), lastStatus_));
    if (lastStatus_ != 0) {
        return false;
    }
    const Awaited count = ReadAnswer(Shape::Count, sentAt);
    if (!count.answer) {
        return false;
    }
    measCount_ = protocol::CountFromReply(*count.answer);
    countKnown_ = true;
    inStep_ = count.lineEnded;
    return true;
}

void InstrumentSession::SendDateTimeLine(Exchange& exchange) {
    // The instrument stores this as the time of what it does next: it must be the time now, not
    // the time the program was started.
    const QString text = DateTimeTextOf(platform_.Now());
    exchange.dateTimeText = text;
    lastStatus_ = WriteText(protocol::DateTimeLine(text));
}

SelectionResult InstrumentSession::ReadSelectedMeasurement(std::int32_t measNr, bool selected,
                                                           std::int64_t sentAtMs) {
    SelectionResult result{measNr, measCount_, ReplyKind::Measurement, {}};
    if (!selected) {
        // Nothing was selected: whatever comes answers nothing.
        result.kind = Read(true).isEmpty() ? ReplyKind::NoAnswer : ReplyKind::Unreadable;
        return result;
    }
    const Awaited answer = ReadAnswer(Shape::Record, sentAtMs);
    if (!answer.answer) {
        // Given up on: should it come after all, it stands in front of a later answer.
        inStep_ = false;
        result.kind = answer.garbled ? ReplyKind::Unreadable : ReplyKind::NoAnswer;
        return result;
    }
    // Its line ended behind whole lines: the next answer begins at a line the program has seen.
    inStep_ = answer.lineEnded;
    result.record = protocol::DecodeRecord(*answer.answer);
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
        inStep_ = true;
        tail_.clear();
        skipToLineEnd_ = false;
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
    deviceOpened_ = deviceUsable;

    // Whatever the instrument said since the last read (its answer to "Z", noise) would come out
    // in front of the count. Out of step, whatever is still on its way is thrown away with what
    // stands in front of the count reply instead, so Connect puts the link back in step whatever
    // went before.
    if (inStep_) {
        Purge();
    }
    const std::int64_t countSentAt = platform_.SteadyMs();
    lastStatus_ = WriteText(protocol::CountCommand);
    platform_.Sleep(protocol::PauseAfterCountMs);
    log.push_back(Status(QStringLiteral("Write = "), lastStatus_));

    Awaited count;
    if (lastStatus_ == 0) {
        count = ReadAnswer(Shape::Count, countSentAt);
    } else {
        Read(true);
    }
    inStep_ = count.answer && count.lineEnded;
    countKnown_ = count.answer.has_value();
    measCount_ = count.answer ? protocol::CountFromReply(*count.answer) : 0;
    measNr_ = 1;
    if (measCount_ <= 0) {
        ReplyKind why = ReplyKind::NoMeasurements;
        if (!count.answer) {
            why =
                count.garbled ? ReplyKind::UnreadableCount : WhyNoCount(deviceCount, deviceUsable);
        }
        exchange.selection = SelectionResult{measNr_, measCount_, why, {}};
        return exchange;
    }

    if (inStep_) {
        Purge();
    }
    const std::int64_t sentAt = platform_.SteadyMs();
    lastStatus_ = WriteText(*protocol::SelectionCommand(measNr_));
    const bool selected = lastStatus_ == 0;
    platform_.Sleep(protocol::PauseAfterConnectSelectionMs);
    SendDateTimeLine(exchange);
    exchange.selection = ReadSelectedMeasurement(measNr_, selected, sentAt);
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
    measNr_ = std::max(measNr_ - 1, 1);
    Exchange exchange = SelectMeasurement(measNr_, false);
    measNr_ = exchange.selection->measNr;
    return exchange;
}

Exchange InstrumentSession::Next() {
    return Select(std::min(measNr_ + 1, measCount_));
}

Exchange InstrumentSession::Select(std::int32_t measNr) {
    measNr_ = measNr;
    Exchange exchange = SelectMeasurement(measNr, true);
    measNr_ = exchange.selection->measNr;
    return exchange;
}

Exchange InstrumentSession::ReadMeasurement(std::int32_t measNr) {
    return SelectMeasurement(measNr, true);
}

Exchange InstrumentSession::SelectMeasurement(std::int32_t measNr, bool withDateTimeLine) {
    Exchange exchange;
    if (protocol::SelectionCommand(measNr) && !inStep_) {
        if (!Resynchronise(exchange)) {
            exchange.selection = SelectionResult{measNr, measCount_, ReplyKind::NoAnswer, {}};
            return exchange;
        }
        if (measCount_ <= 0) {
            exchange.selection = SelectionResult{measNr, measCount_, ReplyKind::NoMeasurements, {}};
            return exchange;
        }
        // The count read there is the one browsing goes by.
        measNr = std::min(measNr, measCount_);
    }
    if (inStep_) {
        Purge();
    }
    const auto command = protocol::SelectionCommand(measNr);
    const std::int64_t sentAt = platform_.SteadyMs();
    bool selected = false;
    if (command) {
        lastStatus_ = WriteText(*command);
        selected = lastStatus_ == 0;
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Kept as the instrument has always been driven: stepping forward sends the date-time line
    // after the selection, stepping back does not. The instrument answers the selection either way.
    if (withDateTimeLine) {
        SendDateTimeLine(exchange);
    }
    // Stepping back above measurement 10 writes nothing, and a status left by another command must
    // not be reported as this one's.
    if (lastStatus_ == 0 && (command || withDateTimeLine)) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement(measNr, selected, sentAt);
    return exchange;
}

Exchange InstrumentSession::SetClock() {
    Exchange exchange;
    exchange.log.push_back(Clear());
    lastStatus_ = WriteText(protocol::ClockCommand);
    platform_.Sleep(protocol::PauseAfterClockMs);
    SendDateTimeLine(exchange);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    // What the instrument says to the clock is no record: it is neither shown nor waited for.
    Read(true);
    return exchange;
}

Exchange InstrumentSession::Erase() {
    lastStatus_ = WriteText(protocol::EraseCommand);
    if (lastStatus_ == 0) {
        countKnown_ = false;
    }
    return {};
}

Exchange InstrumentSession::SendText(const QString& text) {
    Exchange exchange;
    exchange.log.push_back(Clear());
    lastStatus_ = WriteText(text);
    const bool sent = lastStatus_ == 0;
    if (sent) {
        exchange.log.push_back(Line(WriteOkText));
    }
    const QString bytes = Read(true);
    exchange.log.push_back(Line(QStringLiteral("Send Read = ") + lastReply_));
    if (sent && ReadableAnswersAskedBy(text) > ReadableAnswersIn(bytes)) {
        // A record or a count it asked for may still come: the next selection would not know
        // whose it is.
        inStep_ = false;
    }
    if (sent && text.contains(protocol::EraseCommand)) {
        countKnown_ = false;
    }
    return exchange;
}

void InstrumentSession::Quit() {
    lastStatus_ = WriteText(protocol::QuitCommand);
    platform_.Sleep(protocol::PauseAfterQuitMs);
    link_.CloseDevice();
    deviceOpened_ = false;
    inStep_ = false;
}

} // namespace instrument
