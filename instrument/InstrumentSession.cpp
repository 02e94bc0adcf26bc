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

// The instrument answers within a few hundred milliseconds; an answer this long after its command
// is taken as lost.
constexpr std::int64_t LateAnswerBoundMs = 2000;
// At 9600 baud a byte takes about a millisecond: a queue that has not grown for this long holds
// the whole of an answer.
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

} // namespace

InstrumentSession::InstrumentSession(Module1& link, Platform& platform)
    : link_(link), platform_(platform) {}

std::int32_t InstrumentSession::WriteText(const QString& text) {
    const std::int64_t sentAt = platform_.SteadyMs();
    const std::int32_t status = link_.WriteText(text.toStdU16String());
    if (status == 0) {
        lastWriteAtMs_ = sentAt;
        writtenSinceRead_ = true;
    }
    return status;
}

void InstrumentSession::ReadReply(std::int32_t bytesNeeded) {
    lastReply_ = QString::fromStdU16String(link_.ReadReply());
    // Nothing is owed when nothing was written, and an answer that ends its line is complete.
    const std::int32_t got = link_.BytesReturned();
    const bool lineEnded = got >= 2 && lastReply_.mid(got - 2, 2) == QStringLiteral("\r\n");
    if (writtenSinceRead_ && got < bytesNeeded && !lineEnded) {
        ExpectLateAnswer();
    }
    writtenSinceRead_ = false;
}

void InstrumentSession::ExpectLateAnswer() {
    const std::int64_t deadline = lastWriteAtMs_ + LateAnswerBoundMs;
    lateAnswerDeadlineMs_ = std::max(deadline, lateAnswerDeadlineMs_.value_or(deadline));
}

void InstrumentSession::SendDateTimeLine(Exchange& exchange) {
    // The instrument stores this as the time of what it does next: it must be the time now, not
    // the time the program was started.
    const QString text = DateTimeTextOf(platform_.Now());
    exchange.dateTimeText = text;
    lastStatus_ = WriteText(protocol::DateTimeLine(text));
}

void InstrumentSession::PurgeAfterLateAnswer() {
    if (lateAnswerDeadlineMs_) {
        const std::int64_t deadline = *std::exchange(lateAnswerDeadlineMs_, std::nullopt);
        std::int32_t seen = 0;
        for (std::int64_t now = platform_.SteadyMs(); now < deadline; now = platform_.SteadyMs()) {
            const std::int32_t queued = link_.QueuedBytes();
            if (queued > 0 && queued == seen) {
                break;
            }
            seen = queued;
            platform_.Sleep(static_cast<int>(std::min<std::int64_t>(QuietLineMs, deadline - now)));
        }
    }
    link_.PurgeReceiveQueue();
}

SelectionResult InstrumentSession::ReadSelectedMeasurement() {
    ReadReply(protocol::RecordLength);
    SelectionResult result{measNr_, measCount_, ReplyKind::Measurement, {}};
    // Some new bytes, but fewer than a record: what stands at the record's positions is in part the
    // tail of an earlier reply, not this measurement.
    if (link_.BytesReturned() == 0) {
        result.kind = ReplyKind::NoAnswer;
    } else if (link_.BytesReturned() < protocol::RecordLength || !protocol::IsRecord(lastReply_)) {
        result.kind = ReplyKind::Unreadable;
    } else {
        result.record = protocol::DecodeRecord(lastReply_);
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

    lastStatus_ = link_.OpenDevice();
    // A second open of the device this program already holds fails, and the first handle serves.
    const bool deviceUsable = lastStatus_ == 0 || deviceOpened_;
    deviceOpened_ = deviceUsable;
    log.push_back(Status(QStringLiteral("Open = "), lastStatus_));
    lastStatus_ = link_.SetBaudRate(protocol::BaudRate);
    log.push_back(Status(QStringLiteral("Set BaudRate = "), lastStatus_));
    lastStatus_ = link_.SetDataCharacteristics();
    log.push_back(Status(QStringLiteral("Set Characteristics = "), lastStatus_));
    lastStatus_ = link_.SetFlowControl();
    log.push_back(Status(QStringLiteral("Set FlowControl = "), lastStatus_));
    lastStatus_ = link_.SetTimeouts();
    log.push_back(Status(QStringLiteral("Set Timeouts = "), lastStatus_));

    // Whatever the instrument said since the last read (its answer to "Z", a late reply, noise)
    // would come out in front of the count.
    PurgeAfterLateAnswer();
    lastStatus_ = WriteText(protocol::CountCommand);
    platform_.Sleep(protocol::PauseAfterCountMs);
    log.push_back(Status(QStringLiteral("Write = "), lastStatus_));

    ReadReply(protocol::CountReplyLength);
    // Characters 3 and 4 of an older, longer reply (a record's month) are no count.
    const bool countArrived = link_.BytesReturned() >= protocol::CountReplyLength;
    measCount_ = countArrived ? protocol::CountFromReply(lastReply_) : 0;
    measNr_ = 1;
    if (measCount_ <= 0) {
        const ReplyKind why =
            countArrived ? ReplyKind::NoMeasurements : WhyNoCount(deviceCount, deviceUsable);
        exchange.selection = SelectionResult{measNr_, measCount_, why, {}};
        return exchange;
    }

    PurgeAfterLateAnswer();
    lastStatus_ = WriteText(*protocol::SelectionCommand(measNr_));
    platform_.Sleep(protocol::PauseAfterConnectSelectionMs);
    SendDateTimeLine(exchange);
    exchange.selection = ReadSelectedMeasurement();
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
    PurgeAfterLateAnswer();
    const auto selection = protocol::SelectionCommand(measNr_);
    if (selection) {
        lastStatus_ = WriteText(*selection);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Above measurement 10 nothing is written, and a status left by another command must not be
    // reported as this one's.
    if (selection && lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement();
    return exchange;
}

Exchange InstrumentSession::Next() {
    Exchange exchange;
    measNr_ = std::min(measNr_ + 1, measCount_);
    PurgeAfterLateAnswer();
    if (const auto selection = protocol::SelectionCommand(measNr_)) {
        lastStatus_ = WriteText(*selection);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    // Kept as the instrument has always been driven: stepping forward sends the date-time line
    // after the selection, stepping back does not. The instrument answers the selection either way.
    SendDateTimeLine(exchange);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement();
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
    ReadReply();
    return exchange;
}

Exchange InstrumentSession::Erase() {
    lastStatus_ = WriteText(protocol::EraseCommand);
    // Nothing reads what the instrument may say to it; the next selection must not.
    if (lastStatus_ == 0) {
        ExpectLateAnswer();
    }
    return {};
}

Exchange InstrumentSession::SendText(const QString& text) {
    Exchange exchange;
    exchange.log.push_back(Clear());
    lastStatus_ = WriteText(text);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    ReadReply();
    exchange.log.push_back(Line(QStringLiteral("Send Read = ") + lastReply_));
    return exchange;
}

void InstrumentSession::Quit() {
    lastStatus_ = WriteText(protocol::QuitCommand);
    platform_.Sleep(protocol::PauseAfterQuitMs);
    link_.CloseDevice();
}

Exchange InstrumentSession::Select(std::int32_t measNr) {
    Exchange exchange;
    measNr_ = measNr;
    PurgeAfterLateAnswer();
    if (const auto selection = protocol::SelectionCommand(measNr_)) {
        lastStatus_ = WriteText(*selection);
    }
    platform_.Sleep(protocol::PauseAfterBrowseSelectionMs);
    SendDateTimeLine(exchange);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    exchange.selection = ReadSelectedMeasurement();
    return exchange;
}

} // namespace instrument
