#pragma once
// The FTDI D2XX library, loaded at run time by its plain name and never linked, so the program
// starts on machines without the driver. A missing library or a missing function means "no device
// attached": the count is 0 and every call returns a non-zero status.

#include "D2xx.h"
#include "DynamicLibrary.h"

#include <memory>
#include <optional>
#include <string>

class VendorD2xx final : public D2xx {
public:
#if defined(_WIN32)
    static constexpr const char* LibraryName = "FTD2XX.DLL";
#elif defined(__APPLE__)
    static constexpr const char* LibraryName = "libftd2xx.dylib";
#else
    static constexpr const char* LibraryName = "libftd2xx.so";
#endif

    // Always gives a backend; Loaded() tells whether the library and all eleven functions were
    // found.
    static std::unique_ptr<VendorD2xx> Load(const std::string& libraryName = LibraryName);

    bool Loaded() const {
        return loaded_;
    }

    bool DriverPresent() const override {
        return loaded_;
    }

    // The library's own version (FT_GetLibraryVersion), for the operator to quote to support.
    // Older libraries, and stand-ins such as the simulator, lack the function: no version then.
    std::optional<DWORD> LibraryVersion() const;

    FT_STATUS ListDevices(void* arg1, void* arg2, DWORD flags) override;
    FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override;
    FT_STATUS SetBaudRate(FT_HANDLE handle, ULONG baudRate) override;
    FT_STATUS SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                     UCHAR parity) override;
    FT_STATUS SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) override;
    FT_STATUS SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) override;
    FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                    DWORD* bytesWritten) override;
    FT_STATUS GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                        DWORD* eventDWord) override;
    FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                   DWORD* bytesReturned) override;
    FT_STATUS Purge(FT_HANDLE handle, ULONG mask) override;
    FT_STATUS Close(FT_HANDLE handle) override;

private:
    using ListDevicesFn = FT_STATUS(LACKPROV_D2XX_CALL*)(void*, void*, DWORD);
    using OpenExFn = FT_STATUS(LACKPROV_D2XX_CALL*)(void*, DWORD, FT_HANDLE*);
    using SetBaudRateFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, ULONG);
    using SetDataCharacteristicsFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, UCHAR, UCHAR, UCHAR);
    using SetFlowControlFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, USHORT, UCHAR, UCHAR);
    using SetTimeoutsFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, ULONG, ULONG);
    using WriteFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, void*, DWORD, DWORD*);
    using GetStatusFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, DWORD*, DWORD*, DWORD*);
    using ReadFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, void*, DWORD, DWORD*);
    using PurgeFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE, ULONG);
    using CloseFn = FT_STATUS(LACKPROV_D2XX_CALL*)(FT_HANDLE);
    using GetLibraryVersionFn = FT_STATUS(LACKPROV_D2XX_CALL*)(DWORD*);

    VendorD2xx() = default;
    bool Resolve();

    DynamicLibrary library_;
    bool loaded_ = false;
    ListDevicesFn listDevices_ = nullptr;
    OpenExFn openEx_ = nullptr;
    SetBaudRateFn setBaudRate_ = nullptr;
    SetDataCharacteristicsFn setDataCharacteristics_ = nullptr;
    SetFlowControlFn setFlowControl_ = nullptr;
    SetTimeoutsFn setTimeouts_ = nullptr;
    WriteFn write_ = nullptr;
    GetStatusFn getStatus_ = nullptr;
    ReadFn read_ = nullptr;
    PurgeFn purge_ = nullptr;
    CloseFn close_ = nullptr;
    GetLibraryVersionFn getLibraryVersion_ = nullptr; // optional: not needed to reach the device
};

// "3.01.15" for 0x00030115: the library packs major, minor and build into the low three bytes,
// each written as two hexadecimal digits.
std::string LibraryVersionText(DWORD version);
