#pragma once
// The D2XX calls served by the operating system's serial driver: on Linux and macOS the kernel's
// FTDI driver holds the device, so the vendor library cannot open it, while its serial port works.
// Devices are the serial ports of FTDI USB converters (vendor id 0x0403) ordered by port name; a
// device's description is its USB product string, as the vendor library reports it.
//
// A port error (a pulled cable) closes the port at once, since Qt otherwise keeps reporting it.
// The call that meets the error returns FT_IO_ERROR; later calls with that handle return
// FT_INVALID_HANDLE. A new OpenEx finds the device again. As with the vendor library, a device
// that is open cannot be opened a second time.

#include "D2xx.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSerialPort;

// One serial port as the operating system lists it.
struct SerialPortEntry {
    std::string portName;       // e.g. "ttyUSB0"
    std::string description;    // USB product string in the ANSI code page, e.g. "FT232R USB UART"
    std::uint16_t vendorId = 0; // 0 when the port is not a USB device
    std::string systemLocation; // what is opened, e.g. "/dev/ttyUSB0"
};

// Lists the ports each time it is called; injectable where enumeration cannot see a device.
using SerialPortSource = std::function<std::vector<SerialPortEntry>()>;

// The ports QSerialPortInfo finds on this machine.
SerialPortSource SystemSerialPorts();

class SerialD2xx final : public D2xx {
public:
    static constexpr std::uint16_t FtdiVendorId = 0x0403;

    explicit SerialD2xx(SerialPortSource source = SystemSerialPorts());
    ~SerialD2xx() override;
    SerialD2xx(const SerialD2xx&) = delete;
    SerialD2xx& operator=(const SerialD2xx&) = delete;

    // The FTDI ports in device order.
    std::vector<SerialPortEntry> Devices() const;
    bool IsPortOpen() const;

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
    enum class HandleState { Valid, FailedUnreported, Invalid };

    HandleState Check(FT_HANDLE handle);
    // For a call that may not go ahead: the first call after a port error is the one that reports
    // it, as FT_IO_ERROR; every other refusal is FT_INVALID_HANDLE.
    FT_STATUS Refuse(FT_HANDLE handle);
    // After Qt calls on the port: FT_IO_ERROR (and the port closed) if one of them failed.
    FT_STATUS Conclude(FT_STATUS success);
    void OnPortError(int error);
    void CloseAfterFailure();
    // Moves every byte the driver holds into the port's buffer, without waiting.
    void Collect();

    SerialPortSource source_;
    std::unique_ptr<QSerialPort> port_;
    FT_HANDLE openHandle_ = nullptr; // what the last successful OpenEx gave out, until closed
    std::deque<char> handleTokens_;
    bool failed_ = false;   // a port error since the last open
    bool reported_ = false; // that error was returned as FT_IO_ERROR
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
};

std::unique_ptr<D2xx> MakeSerialD2xx();
