#include "VendorD2xx.h"

#include <cstdio>
#include <cstring>

namespace {

template <typename Fn> bool Bind(const DynamicLibrary& library, const char* name, Fn& target) {
    // Function and object pointers share a representation on every platform the loader API
    // exists on (dlsym and GetProcAddress rely on it); copying the bits keeps compilers quiet.
    static_assert(sizeof(Fn) == sizeof(void*));
    void* symbol = library.Symbol(name);
    std::memcpy(&target, &symbol, sizeof target);
    return symbol != nullptr;
}

} // namespace

std::unique_ptr<VendorD2xx> VendorD2xx::Load(const std::string& libraryName) {
    std::unique_ptr<VendorD2xx> d2xx(new VendorD2xx());
    d2xx->library_ = DynamicLibrary::Open(libraryName);
    d2xx->loaded_ = d2xx->library_.IsOpen() && d2xx->Resolve();
    if (!d2xx->loaded_) {
        // A library that lacks a function is not the driver we expect; none of it is used.
        d2xx->library_.Close();
    }
    return d2xx;
}

bool VendorD2xx::Resolve() {
    bool ok = true;
    ok &= Bind(library_, "FT_ListDevices", listDevices_);
    ok &= Bind(library_, "FT_OpenEx", openEx_);
    ok &= Bind(library_, "FT_SetBaudRate", setBaudRate_);
    ok &= Bind(library_, "FT_SetDataCharacteristics", setDataCharacteristics_);
    ok &= Bind(library_, "FT_SetFlowControl", setFlowControl_);
    ok &= Bind(library_, "FT_SetTimeouts", setTimeouts_);
    ok &= Bind(library_, "FT_Write", write_);
    ok &= Bind(library_, "FT_GetStatus", getStatus_);
    ok &= Bind(library_, "FT_Read", read_);
    ok &= Bind(library_, "FT_Purge", purge_);
    ok &= Bind(library_, "FT_Close", close_);
    Bind(library_, "FT_GetLibraryVersion", getLibraryVersion_);
    return ok;
}

std::optional<DWORD> VendorD2xx::LibraryVersion() const {
    DWORD version = 0;
    if (!loaded_ || getLibraryVersion_ == nullptr || getLibraryVersion_(&version) != FT_OK) {
        return std::nullopt;
    }
    return version;
}

std::string LibraryVersionText(DWORD version) {
    char text[16];
    std::snprintf(text, sizeof text, "%X.%02X.%02X", static_cast<unsigned>((version >> 16) & 0xFF),
                  static_cast<unsigned>((version >> 8) & 0xFF),
                  static_cast<unsigned>(version & 0xFF));
    return text;
}

FT_STATUS VendorD2xx::ListDevices(void* arg1, void* arg2, DWORD flags) {
    if (!loaded_) {
        if ((flags & FT_LIST_NUMBER_ONLY) != 0 && arg1 != nullptr) {
            *static_cast<DWORD*>(arg1) = 0;
        }
        return FT_DEVICE_NOT_FOUND;
    }
    return listDevices_(arg1, arg2, flags);
}

FT_STATUS VendorD2xx::OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
    return loaded_ ? openEx_(arg, flags, handle) : FT_DEVICE_NOT_FOUND;
}

FT_STATUS VendorD2xx::SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
    return loaded_ ? setBaudRate_(handle, baudRate) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                             UCHAR parity) {
    return loaded_ ? setDataCharacteristics_(handle, wordLength, stopBits, parity)
                   : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) {
    return loaded_ ? setFlowControl_(handle, flowControl, xon, xoff) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) {
    return loaded_ ? setTimeouts_(handle, readTimeout, writeTimeout) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                            DWORD* bytesWritten) {
    return loaded_ ? write_(handle, buffer, bytesToWrite, bytesWritten) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                DWORD* eventDWord) {
    return loaded_ ? getStatus_(handle, rxBytes, txBytes, eventDWord) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                           DWORD* bytesReturned) {
    return loaded_ ? read_(handle, buffer, bytesToRead, bytesReturned) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::Purge(FT_HANDLE handle, ULONG mask) {
    return loaded_ ? purge_(handle, mask) : FT_INVALID_HANDLE;
}

FT_STATUS VendorD2xx::Close(FT_HANDLE handle) {
    return loaded_ ? close_(handle) : FT_INVALID_HANDLE;
}
