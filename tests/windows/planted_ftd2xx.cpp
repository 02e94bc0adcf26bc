// A decoy D2XX library: every call succeeds and it lists seven devices named "PLANTED DECOY", so a
// program that loaded it instead of the real driver shows it at once.

#include "D2xxTypes.h"

#include <cstring>

#define PLANTED_EXPORT extern "C" __declspec(dllexport)

namespace {
constexpr DWORD DeviceCount = 7;
constexpr const char* Description = "PLANTED DECOY";
} // namespace

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
    if ((flags & FT_LIST_NUMBER_ONLY) != 0) {
        *static_cast<DWORD*>(arg1) = DeviceCount;
    } else if (arg2 != nullptr) {
        std::strcpy(static_cast<char*>(arg2), Description);
    }
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_OpenEx(void*, DWORD, FT_HANDLE* handle) {
    static int device = 0;
    *handle = &device;
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetBaudRate(FT_HANDLE, ULONG) {
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE, UCHAR, UCHAR,
                                                                      UCHAR) {
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetFlowControl(FT_HANDLE, USHORT, UCHAR, UCHAR) {
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetTimeouts(FT_HANDLE, ULONG, ULONG) {
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Write(FT_HANDLE, void*, DWORD bytesToWrite,
                                                     DWORD* bytesWritten) {
    *bytesWritten = bytesToWrite;
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_GetStatus(FT_HANDLE, DWORD* rxBytes, DWORD* txBytes,
                                                         DWORD* eventDWord) {
    *rxBytes = 0;
    *txBytes = 0;
    *eventDWord = 0;
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Read(FT_HANDLE, void*, DWORD, DWORD* bytesReturned) {
    *bytesReturned = 0;
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Purge(FT_HANDLE, ULONG) {
    return FT_OK;
}

PLANTED_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Close(FT_HANDLE) {
    return FT_OK;
}
