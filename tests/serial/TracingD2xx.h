#pragma once
// Passes every D2XX call on to a backend and records it in the simulated instrument's trace
// format, so a run over a real tty can be compared line by line with a run against SimInstrument.
// It also counts the bytes written and read, which the tests use to wait for the instrument.

#include "D2xx.h"
#include "Trace.h"
#include "TraceFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class TracingD2xx final : public D2xx {
public:
    TracingD2xx(D2xx& inner, Trace& trace) : inner_(inner), trace_(trace) {}

    std::size_t BytesWritten() const { return written_; }
    std::size_t BytesRead() const { return read_; }

    bool DriverPresent() const override { return inner_.DriverPresent(); }

    FT_STATUS ListDevices(void* arg1, void* arg2, DWORD flags) override {
        const FT_STATUS status = inner_.ListDevices(arg1, arg2, flags);
        if (flags == FT_LIST_NUMBER_ONLY) {
            const DWORD count = status == FT_OK ? *static_cast<DWORD*>(arg1) : 0;
            return Record(trace_format::ListDeviceCount(status, count), status);
        }
        const std::string description = status == FT_OK ? static_cast<const char*>(arg2) : "";
        return Record(trace_format::ListDeviceDescription(reinterpret_cast<std::uintptr_t>(arg1),
                                                          status, description),
                      status);
    }
    FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override {
        const std::string name = static_cast<const char*>(arg);
        const FT_STATUS status = inner_.OpenEx(arg, flags, handle);
        return Record(trace_format::OpenEx(name, flags, status), status);
    }
    FT_STATUS SetBaudRate(FT_HANDLE handle, ULONG baudRate) override {
        const FT_STATUS status = inner_.SetBaudRate(handle, baudRate);
        return Record(trace_format::SetBaudRate(baudRate, status), status);
    }
    FT_STATUS SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                     UCHAR parity) override {
        const FT_STATUS status =
            inner_.SetDataCharacteristics(handle, wordLength, stopBits, parity);
        return Record(trace_format::SetDataCharacteristics(wordLength, stopBits, parity, status),
                      status);
    }
    FT_STATUS SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) override {
        const FT_STATUS status = inner_.SetFlowControl(handle, flowControl, xon, xoff);
        return Record(trace_format::SetFlowControl(flowControl, xon, xoff, status), status);
    }
    FT_STATUS SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) override {
        const FT_STATUS status = inner_.SetTimeouts(handle, readTimeout, writeTimeout);
        return Record(trace_format::SetTimeouts(readTimeout, writeTimeout, status), status);
    }
    FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                    DWORD* bytesWritten) override {
        const std::string command(static_cast<const char*>(buffer), bytesToWrite);
        const FT_STATUS status = inner_.Write(handle, buffer, bytesToWrite, bytesWritten);
        if (status == FT_OK) {
            written_ += *bytesWritten;
        }
        return Record(trace_format::Write(command, bytesToWrite, status), status);
    }
    FT_STATUS GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                        DWORD* eventDWord) override {
        const FT_STATUS status = inner_.GetStatus(handle, rxBytes, txBytes, eventDWord);
        return Record(trace_format::GetStatus(status, status == FT_OK ? *rxBytes : 0), status);
    }
    FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                   DWORD* bytesReturned) override {
        *bytesReturned = 0;
        const FT_STATUS status = inner_.Read(handle, buffer, bytesToRead, bytesReturned);
        read_ += *bytesReturned;
        const std::string delivered(static_cast<const char*>(buffer), *bytesReturned);
        return Record(trace_format::Read(bytesToRead, status, delivered), status);
    }
    FT_STATUS Purge(FT_HANDLE handle, ULONG mask) override {
        const FT_STATUS status = inner_.Purge(handle, mask);
        return Record(trace_format::Purge(mask, status), status);
    }
    FT_STATUS Close(FT_HANDLE handle) override {
        const FT_STATUS status = inner_.Close(handle);
        return Record(trace_format::Close(status), status);
    }

private:
    FT_STATUS Record(std::string line, FT_STATUS status) {
        trace_.Add(std::move(line));
        return status;
    }

    D2xx& inner_;
    Trace& trace_;
    std::size_t written_ = 0;
    std::size_t read_ = 0;
};
