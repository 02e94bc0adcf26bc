#pragma once
// The one connection to the instrument. Each operation wraps one D2XX call with the arguments the
// instrument needs; ReadReply wraps two, with a 500 ms pause in front. Texts are UTF-16 characters
// and travel as Windows-1252 bytes, one byte per character.
//
// DescriptionBuffer (256) and ReceiveBuffer (384) are fixed texts: filled with NUL at start and
// never cleared, so a call overwrites only the characters the library writes and the rest keep what
// they held (the tail of an earlier, longer reply for instance). Callers read replies by position.

#include "D2xx.h"
#include "Platform.h"

#include <cstdint>
#include <string>

class Module1 {
public:
    static constexpr int DescriptionCapacity = 256;
    static constexpr int ReceiveCapacity = 384;
    static constexpr int ReadReplyPauseMs = 500;

    Module1(D2xx& d2xx, Platform& platform);

    int GetDeviceCount();
    std::u16string GetDeviceDescription();
    std::int32_t OpenDevice();
    std::int32_t SetBaudRate(int rate);
    std::int32_t SetDataCharacteristics();
    std::int32_t SetFlowControl();
    std::int32_t SetTimeouts();
    std::int32_t WriteText(const std::u16string& text);
    std::u16string ReadReply();
    // ReadReply without its pause: what has come so far, for a caller that waits on its own.
    std::u16string ReadQueued();
    // How many received bytes the driver holds unread, without taking them (0 when the call fails).
    std::int32_t QueuedBytes();
    // Drops whatever the driver holds unread, so the next reply read starts with fresh bytes.
    std::int32_t PurgeReceiveQueue();
    std::int32_t CloseDevice();

    bool DriverPresent() const { return d2xx_.DriverPresent(); }
    FT_HANDLE DeviceHandle() const { return deviceHandle_; }
    std::int32_t LinkStatus() const { return linkStatus_; }
    std::int32_t DeviceCount() const { return deviceCount_; }
    std::int32_t BytesWritten() const { return bytesWritten_; }
    // How many new bytes the last ReadReply placed at the front of the receive buffer; callers use
    // it to tell a fresh record from the stale tail of an earlier one.
    std::int32_t BytesReturned() const { return bytesReturned_; }

private:
    std::int32_t Keep(FT_STATUS status);

    D2xx& d2xx_;
    Platform& platform_;
    FT_HANDLE deviceHandle_ = nullptr;
    std::int32_t linkStatus_ = 0;
    std::int32_t deviceCount_ = 0;
    std::int32_t bytesWritten_ = 0;
    std::int32_t bytesReturned_ = 0;
    std::u16string descriptionBuffer_;
    std::u16string receiveBuffer_;
};
