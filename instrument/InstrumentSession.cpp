#include "InstrumentSession.h"

#include "Commands.h"
#include "LocalTime.h"
#include "Module1.h"
#include "Platform.h"

#include <algorithm>

namespace instrument {

namespace {

const QString WriteOkText = QStringLiteral("Write OK");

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
    return link_.WriteText(text.toStdU16String());
}

QString InstrumentSession::ReadReply() {
    return QString::fromStdU16String(link_.ReadReply());
}

void InstrumentSession::SendDateTimeLine(Exchange& exchange) {
    // The instrument stores this as the time of what it does next: it must be the time now, not
    // the time the program was started.
    const QString text = DateTimeTextOf(platform_.Now());
    exchange.dateTimeText = text;
    lastStatus_ = WriteText(protocol::DateTimeLine(text));
}

SelectionResult InstrumentSession::ReadSelectedMeasurement() {
    lastReply_ = ReadReply();
    SelectionResult result{measNr_, measCount_, ReplyKind::Measurement, {}};
    // Fewer new bytes than a record: what stands at the record's positions is the tail of an
    // earlier reply, not this measurement.
    if (link_.BytesReturned() < protocol::RecordLength) {
        result.kind = ReplyKind::NoAnswer;
    } else if (!protocol::IsRecord(lastReply_)) {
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
    log.push_back({LogStep::Action::Replace, QStringLiteral("Antal funna enheter = "),
                   link_.GetDeviceCount()});
    // The first six characters name the converter chip ("FT232R"), which is what a person
    // reading the log needs; the rest of the description is the vendor's wording.
    const QString description = QString::fromStdU16String(link_.GetDeviceDescription());
    log.push_back(Line(QStringLiteral("Beskrivning = ") + description.left(6)));

    lastStatus_ = link_.OpenDevice();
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
    link_.PurgeReceiveQueue();
    lastStatus_ = WriteText(protocol::CountCommand);
    platform_.Sleep(protocol::PauseAfterCountMs);
    log.push_back(Status(QStringLiteral("Write = "), lastStatus_));

    lastReply_ = ReadReply();
    measCount_ = link_.BytesReturned() >= protocol::CountReplyLength
                     ? protocol::CountFromReply(lastReply_)
                     : 0;
    measNr_ = 1;
    if (measCount_ <= 0) {
        exchange.selection = SelectionResult{measNr_, measCount_, ReplyKind::NoMeasurements, {}};
        return exchange;
    }

    link_.PurgeReceiveQueue();
    lastStatus_ = WriteText(*protocol::SelectionCommand(measNr_));
    platform_.Sleep(protocol::PauseAfterConnectSelectionMs);
    SendDateTimeLine(exchange);
    exchange.selection = ReadSelectedMeasurement();
    return exchange;
}

Exchange InstrumentSession::Previous() {
    Exchange exchange;
    measNr_ = std::max(measNr_ - 1, 1);
    link_.PurgeReceiveQueue();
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
    link_.PurgeReceiveQueue();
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
    lastReply_ = ReadReply();
    return exchange;
}

Exchange InstrumentSession::Erase() {
    lastStatus_ = WriteText(protocol::EraseCommand);
    return {};
}

Exchange InstrumentSession::SendText(const QString& text) {
    Exchange exchange;
    exchange.log.push_back(Clear());
    lastStatus_ = WriteText(text);
    if (lastStatus_ == 0) {
        exchange.log.push_back(Line(WriteOkText));
    }
    lastReply_ = ReadReply();
    exchange.log.push_back(Line(QStringLiteral("Send Read = ") + lastReply_));
    return exchange;
}

void InstrumentSession::Quit() {
    lastStatus_ = WriteText(protocol::QuitCommand);
    platform_.Sleep(protocol::PauseAfterQuitMs);
    link_.CloseDevice();
}

} // namespace instrument
