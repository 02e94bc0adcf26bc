#include "SimInstrument.h"

#include "TraceFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

// The published D2XX description field holds 64 bytes including its NUL.
constexpr std::size_t DescriptionField = 64;
// No caller passes a longer name; bounds the scan of a name that lacks its NUL.
constexpr std::size_t LongestName = 256;
constexpr int MaxSelectableRecords = 10;

std::string HexByte(unsigned value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(value >> 4) & 0x0F], Digits[value & 0x0F]};
}

bool IsDateTimeLine(const std::string& text) {
    static constexpr char Shape[] = "dddd-dd-dd dd:dd\r\n";
    if (text.size() != sizeof(Shape) - 1) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digitWanted = Shape[i] == 'd';
        const bool isDigit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (digitWanted ? !isDigit : text[i] != Shape[i]) {
            return false;
        }
    }
    return true;
}

int SelectedRecord(const std::string& command) {
    if (command.size() != 1) {
        return 0;
    }
    const char c = command[0];
    if (c >= '1' && c <= '9') {
        return c - '0';
    }
    return c == 'A' ? MaxSelectableRecords : 0;
}

} // namespace

SimInstrument::SimInstrument(Trace& trace) : trace_(&trace) {}

SimInstrument::SimInstrument() = default;

void SimInstrument::SetDevices(std::vector<std::string> descriptions) {
    devices_ = std::move(descriptions);
}

void SimInstrument::SetRecords(std::vector<std::string> records) {
    records_ = std::move(records);
}

void SimInstrument::KeepTime(std::function<std::int64_t()> nowMs) {
    nowMs_ = std::move(nowMs);
}

void SimInstrument::SetAnswerDelay(int milliseconds) {
    defaultDelayMs_ = milliseconds;
}

void SimInstrument::SetAnswerDelayFor(const std::string& command, int milliseconds) {
    commandDelayMs_[command] = milliseconds;
}

void SimInstrument::SetAnswerDelayForAnswer(int nth, int milliseconds) {
    answerDelayMs_[nth] = milliseconds;
}

void SimInstrument::SetDateTimeLineAnswer(std::string bytes, int delayMs) {
    dateTimeAnswer_ = std::move(bytes);
    dateTimeAnswerDelayMs_ = delayMs;
}

std::int64_t SimInstrument::NowMs() const {
    return nowMs_ ? nowMs_() : 0;
}

int SimInstrument::AnswerDelayMs(const std::string& command) const {
    if (IsDateTimeLine(command) && !dateTimeAnswer_.empty()) {
        return dateTimeAnswerDelayMs_;
    }
    if (const auto nth = answerDelayMs_.find(answersGiven_); nth != answerDelayMs_.end()) {
        return nth->second;
    }
    if (const auto byCommand = commandDelayMs_.find(command); byCommand != commandDelayMs_.end()) {
        return byCommand->second;
    }
    return defaultDelayMs_;
}

void SimInstrument::SetAnswerSplit(std::size_t firstBytes, int gapMs) {
    splitFirstBytes_ = firstBytes;
    splitGapMs_ = std::max(gapMs, 0);
}

void SimInstrument::LetDateTimeAnswersOvertake(bool overtake) {
    dateTimeAnswersOvertake_ = overtake;
}

void SimInstrument::Send(std::string reply, int delayMs, bool overtakes) {
    // One answer after the other: a slow answer holds back the ones behind it.
    std::int64_t arrivesAt = NowMs() + std::max(delayMs, 0);
    if (!overtakes) {
        for (const Answer& earlier : onTheWay_) {
            arrivesAt = std::max(arrivesAt, earlier.arrivesAtMs);
        }
    }
    const auto insert = [this](std::int64_t at, std::string bytes) {
        const auto place = std::upper_bound(
            onTheWay_.begin(), onTheWay_.end(), at,
            [](std::int64_t t, const Answer& answer) { return t < answer.arrivesAtMs; });
        onTheWay_.insert(place, {at, std::move(bytes)});
    };
    if (splitFirstBytes_ > 0 && reply.size() > splitFirstBytes_) {
        insert(arrivesAt, reply.substr(0, splitFirstBytes_));
        insert(arrivesAt + splitGapMs_, reply.substr(splitFirstBytes_));
    } else {
        insert(arrivesAt, std::move(reply));
    }
    Arrive();
}

void SimInstrument::Arrive() {
    const std::int64_t now = NowMs();
    while (!onTheWay_.empty() && onTheWay_.front().arrivesAtMs <= now) {
        QueueBytes(onTheWay_.front().bytes);
        onTheWay_.pop_front();
    }
}

void SimInstrument::FailCallNumber(int occurrence, FT_STATUS status) {
    faults_[occurrence] = status;
}

void SimInstrument::Unplug() {
    plugged_ = false;
    DropSession();
}

void SimInstrument::Replug() {
    plugged_ = true;
}

void SimInstrument::SetSilent(bool silent) {
    silent_ = silent;
}

void SimInstrument::QueueBytes(const std::string& bytes) {
    received_.insert(received_.end(), bytes.begin(), bytes.end());
}

void SimInstrument::SetResponder(std::function<std::string(const std::string&)> responder) {
    responder_ = std::move(responder);
}

bool SimInstrument::IsOpen() const {
    return plugged_ && open_;
}

bool SimInstrument::Injected(FT_STATUS& status) {
    ++calls_;
    const auto fault = faults_.find(calls_);
    if (fault == faults_.end()) {
        return false;
    }
    status = fault->second;
    return true;
}

bool SimInstrument::IsCurrent(FT_HANDLE handle) const {
    return IsOpen() && handle != nullptr && handle == handle_;
}

FT_STATUS SimInstrument::Record(std::string line, FT_STATUS status) {
    if (trace_ != nullptr) {
        trace_->Add(std::move(line));
    }
    return status;
}

void SimInstrument::DropSession() {
    // What sat in the driver's receive queue goes with the connection.
    open_ = false;
    clockPending_ = false;
    received_.clear();
    onTheWay_.clear();
}

FT_STATUS SimInstrument::ListDevices(void* arg1, void* arg2, DWORD flags) {
    const std::size_t listed = plugged_ ? devices_.size() : 0;
    FT_STATUS status = FT_OK;
    const bool injected = Injected(status);

    if (flags == FT_LIST_NUMBER_ONLY) {
        DWORD count = 0;
        if (!injected) {
            if (arg1 == nullptr) {
                status = FT_INVALID_PARAMETER;
            } else {
                count = static_cast<DWORD>(listed);
                *static_cast<DWORD*>(arg1) = count;
            }
        }
        return Record(trace_format::ListDeviceCount(status, count), status);
    }

    if (flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION)) {
        // The index travels in place of the first pointer.
        const auto index = reinterpret_cast<std::uintptr_t>(arg1);
        std::string description;
        if (!injected) {
            if (arg2 == nullptr) {
                status = FT_INVALID_PARAMETER;
            } else if (index >= listed) {
                status = FT_DEVICE_NOT_FOUND;
            } else {
                description = devices_[index].substr(0, DescriptionField - 1);
                std::memcpy(arg2, description.c_str(), description.size() + 1);
            }
        }
        return Record(trace_format::ListDeviceDescription(index, status, description), status);
    }

    if (!injected) {
        status = FT_INVALID_PARAMETER;
    }
    return Record(trace_format::ListDevices(flags, status), status);
}

FT_STATUS SimInstrument::OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
    std::string name;
    if (arg != nullptr) {
        const char* text = static_cast<const char*>(arg);
        name.assign(text, std::find(text, text + LongestName, '\0'));
    }
    FT_STATUS status = FT_OK;
    if (!Injected(status)) {
        if (flags != FT_OPEN_BY_DESCRIPTION || arg == nullptr || handle == nullptr) {
            status = FT_INVALID_PARAMETER;
        } else if (!plugged_ || devices_.empty() || devices_.front() != name) {
            status = FT_DEVICE_NOT_FOUND;
        } else if (open_) {
            status = FT_DEVICE_NOT_OPENED;
        } else {
            open_ = true;
            ++openings_;
            // An opaque token, never dereferenced; a new one for every opening.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            handle_ = reinterpret_cast<FT_HANDLE>(0x1000 + openings_ * 0x10);
            *handle = handle_;
        }
    }
    return Record(trace_format::OpenEx(name, flags, status), status);
}

FT_STATUS SimInstrument::SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
    FT_STATUS status = FT_OK;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else if (baudRate == 0) {
            status = FT_INVALID_BAUD_RATE;
        }
    }
    return Record(trace_format::SetBaudRate(baudRate, status), status);
}

FT_STATUS SimInstrument::SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                                UCHAR parity) {
    FT_STATUS status = FT_OK;
    if (!Injected(status) && !IsCurrent(handle)) {
        status = FT_INVALID_HANDLE;
    }
    return Record(trace_format::SetDataCharacteristics(wordLength, stopBits, parity, status),
                  status);
}

FT_STATUS SimInstrument::SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon,
                                        UCHAR xoff) {
    FT_STATUS status = FT_OK;
    if (!Injected(status) && !IsCurrent(handle)) {
        status = FT_INVALID_HANDLE;
    }
    return Record(trace_format::SetFlowControl(flowControl, xon, xoff, status), status);
}

FT_STATUS SimInstrument::SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) {
    FT_STATUS status = FT_OK;
    if (!Injected(status) && !IsCurrent(handle)) {
        status = FT_INVALID_HANDLE;
    }
    return Record(trace_format::SetTimeouts(readTimeout, writeTimeout, status), status);
}

FT_STATUS SimInstrument::Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                               DWORD* bytesWritten) {
    std::string command;
    if (buffer != nullptr) {
        command.assign(static_cast<const char*>(buffer), bytesToWrite);
    }
    FT_STATUS status = FT_OK;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else if ((buffer == nullptr && bytesToWrite > 0) || bytesWritten == nullptr) {
            status = FT_INVALID_PARAMETER;
        } else {
            *bytesWritten = bytesToWrite;
            Take(command);
        }
    }
    return Record(trace_format::Write(command, bytesToWrite, status), status);
}

FT_STATUS SimInstrument::GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                   DWORD* eventDWord) {
    FT_STATUS status = FT_OK;
    DWORD rx = 0;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else if (rxBytes == nullptr || txBytes == nullptr || eventDWord == nullptr) {
            status = FT_INVALID_PARAMETER;
        } else {
            Arrive();
            rx = static_cast<DWORD>(received_.size());
            *rxBytes = rx;
            *txBytes = 0;
            *eventDWord = 0;
        }
    }
    return Record(trace_format::GetStatus(status, rx), status);
}

FT_STATUS SimInstrument::Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                              DWORD* bytesReturned) {
    FT_STATUS status = FT_OK;
    std::string delivered;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else if ((buffer == nullptr && bytesToRead > 0) || bytesReturned == nullptr) {
            status = FT_INVALID_PARAMETER;
        } else {
            // Bytes that have not arrived are not waited for: nothing else would send them.
            Arrive();
            const std::size_t count = std::min<std::size_t>(bytesToRead, received_.size());
            delivered.assign(received_.begin(), received_.begin() + count);
            received_.erase(received_.begin(), received_.begin() + count);
            std::memcpy(buffer, delivered.data(), delivered.size());
            *bytesReturned = static_cast<DWORD>(count);
        }
    }
    return Record(trace_format::Read(bytesToRead, status, delivered), status);
}

FT_STATUS SimInstrument::Purge(FT_HANDLE handle, ULONG mask) {
    FT_STATUS status = FT_OK;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else if ((mask & FT_PURGE_RX) != 0) {
            // Nothing is ever left waiting to be sent, so purging TX has nothing to drop. An
            // answer still on its way is not in the queue yet and survives.
            Arrive();
            received_.clear();
        }
    }
    return Record(trace_format::Purge(mask, status), status);
}

FT_STATUS SimInstrument::Close(FT_HANDLE handle) {
    FT_STATUS status = FT_OK;
    if (!Injected(status)) {
        if (!IsCurrent(handle)) {
            status = FT_INVALID_HANDLE;
        } else {
            DropSession();
        }
    }
    return Record(trace_format::Close(status), status);
}

void SimInstrument::Take(const std::string& command) {
    written_ += command;
    if (command.empty()) {
        return;
    }
    std::string reply = BuiltInAnswer(command);
    if (responder_) {
        reply = responder_(command);
    }
    if (!silent_ && !reply.empty()) {
        ++answersGiven_;
        const int delayMs = AnswerDelayMs(command);
        // A negative delay: the answer is lost on its way.
        if (delayMs >= 0) {
            Send(std::move(reply), delayMs, dateTimeAnswersOvertake_ && IsDateTimeLine(command));
        }
    }
}

std::string SimInstrument::BuiltInAnswer(const std::string& command) {
    const bool clockWasAsked = std::exchange(clockPending_, false);
    if (IsDateTimeLine(command)) {
        if (clockWasAsked) {
            clock_ = command.substr(0, command.size() - 2);
        }
        return dateTimeAnswer_;
    }
    if (command == "X") {
        const auto count = std::min<std::size_t>(records_.size(), 0xFF);
        return "#C" + HexByte(static_cast<unsigned>(count)) + "\r\n";
    }
    if (const int selected = SelectedRecord(command); selected > 0) {
        if (static_cast<std::size_t>(selected) > records_.size()) {
            return {};
        }
        return records_[static_cast<std::size_t>(selected) - 1] + "\r\n";
    }
    if (command == "T") {
        clockPending_ = true;
        return "OK\r\n";
    }
    if (command == "Z") {
        records_.clear();
        return {};
    }
    if (command == "Q") {
        return {};
    }
    return "?\r\n";
}
