#include "Module1.h"

#include "Cp1252.h"

#include <algorithm>
#include <limits>

Module1::Module1(D2xx& d2xx, Platform& platform)
    : d2xx_(d2xx), platform_(platform), descriptionBuffer_(DescriptionCapacity, u'\0'),
      receiveBuffer_(ReceiveCapacity, u'\0') {}

std::int32_t Module1::Keep(FT_STATUS status) {
    linkStatus_ = static_cast<std::int32_t>(status);
    return linkStatus_;
}

int Module1::GetDeviceCount() {
    // The library writes into DeviceCount itself; a failed call leaves the last count there.
    DWORD count = static_cast<DWORD>(deviceCount_);
    Keep(d2xx_.ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY));
    deviceCount_ = static_cast<std::int32_t>(count);
    return deviceCount_;
}

std::u16string Module1::GetDeviceDescription() {
    std::string bytes = cp1252::Encode(descriptionBuffer_);
    // The library takes the device index in place of the first pointer: device 0.
    void* const firstDevice = nullptr;
    Keep(d2xx_.ListDevices(firstDevice, bytes.data(), FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION));
    descriptionBuffer_ = cp1252::Decode(bytes);
    return descriptionBuffer_;
}

std::int32_t Module1::OpenDevice() {
    // std::string keeps a NUL behind its last byte, so the library always finds the end of the
    // name even when all 256 characters are taken.
    std::string bytes = cp1252::Encode(descriptionBuffer_);
    return Keep(d2xx_.OpenEx(bytes.data(), FT_OPEN_BY_DESCRIPTION, &deviceHandle_));
}

std::int32_t Module1::SetBaudRate(int rate) {
    return Keep(d2xx_.SetBaudRate(deviceHandle_, static_cast<ULONG>(rate)));
}

std::int32_t Module1::SetDataCharacteristics() {
    return Keep(
        d2xx_.SetDataCharacteristics(deviceHandle_, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
}

std::int32_t Module1::SetFlowControl() {
    return Keep(d2xx_.SetFlowControl(deviceHandle_, FT_FLOW_NONE, 0, 0));
}

std::int32_t Module1::SetTimeouts() {
    constexpr ULONG ReadTimeoutMs = 5000;
    constexpr ULONG WriteTimeoutMs = 0;
    return Keep(d2xx_.SetTimeouts(deviceHandle_, ReadTimeoutMs, WriteTimeoutMs));
}

std::int32_t Module1::WriteText(const std::u16string& text) {
    std::string bytes = cp1252::Encode(text);
    DWORD written = static_cast<DWORD>(bytesWritten_);
    const FT_STATUS status =
        d2xx_.Write(deviceHandle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    bytesWritten_ = static_cast<std::int32_t>(written);
    return Keep(status);
}

std::u16string Module1::ReadReply() {
    platform_.Sleep(ReadReplyPauseMs);
    return ReadQueued();
}

std::u16string Module1::ReadQueued() {
    DWORD rx = 0;
    DWORD tx = 0;
    DWORD event = 0;
    Keep(d2xx_.GetStatus(deviceHandle_, &rx, &tx, &event));

    // Never ask for more than the buffer holds: the surplus stays queued for the next read.
    const DWORD toRead = std::min<DWORD>(rx, ReceiveCapacity);
    std::string bytes = cp1252::Encode(receiveBuffer_);
    DWORD returned = 0;
    Keep(d2xx_.Read(deviceHandle_, bytes.data(), toRead, &returned));
    bytesReturned_ = static_cast<std::int32_t>(std::min(returned, toRead));
    receiveBuffer_ = cp1252::Decode(bytes);
    return receiveBuffer_;
}

std::int32_t Module1::QueuedBytes() {
    DWORD rx = 0;
    DWORD tx = 0;
    DWORD event = 0;
    Keep(d2xx_.GetStatus(deviceHandle_, &rx, &tx, &event));
    return static_cast<std::int32_t>(std::min<DWORD>(rx, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Module1::PurgeReceiveQueue() {
    return Keep(d2xx_.Purge(deviceHandle_, FT_PURGE_RX));
}

std::int32_t Module1::CloseDevice() {
    return Keep(d2xx_.Close(deviceHandle_));
}
