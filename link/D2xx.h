#pragma once
// The eleven D2XX calls the program makes, as one abstract interface. Backends: the vendor library
// loaded at run time (VendorD2xx), the kernel's serial ports of FTDI devices (link/serial), and the
// simulated instrument (sim/). Argument meanings are those of the published D2XX functions.

#include "D2xxTypes.h"

class D2xx {
public:
    virtual ~D2xx() = default;

    // Whether the library behind the calls is there at all; without it every call fails, and
    // the operator must hear that the driver is missing rather than that no instrument is found.
    virtual bool DriverPresent() const { return true; }

    virtual FT_STATUS ListDevices(void* arg1, void* arg2, DWORD flags) = 0;
    virtual FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS SetBaudRate(FT_HANDLE handle, ULONG baudRate) = 0;
    virtual FT_STATUS SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                             UCHAR parity) = 0;
    virtual FT_STATUS SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon,
                                     UCHAR xoff) = 0;
    virtual FT_STATUS SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) = 0;
    virtual FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                            DWORD* bytesWritten) = 0;
    virtual FT_STATUS GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                DWORD* eventDWord) = 0;
    virtual FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                           DWORD* bytesReturned) = 0;
    virtual FT_STATUS Purge(FT_HANDLE handle, ULONG mask) = 0;
    virtual FT_STATUS Close(FT_HANDLE handle) = 0;
};
