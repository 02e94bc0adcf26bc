#pragma once
// Passes every D2XX call on to a backend and records it in the simulated instrument's trace
// format, so a run over a real tty can be compared line by line with a run against SimInstrument.
// It also counts the bytes written and read, which the tests use to wait for the instrument.

#include "D2xx.h"
#include "Trace.h"
#include "TraceFormat.h"

#include <cstddef>
#include <cstring>
#include <string>

class TracingD2xx final : public D2xx {
public:
    TracingD2xx(D2xx& inner, Trace& trace) : inner_(inner), trace_(trace) {}

    std::size_t BytesWritten() const { return written_; }
    std::size_t BytesRead() const { return read_; }

    FT_STATUS ListDevices(void* arg1, void* arg2, DWORD flags) override {
        const FT_STATUS status = inner_.ListDevices(arg1, arg2, flags);
        if (flags == FT_LIST_NUMBER_ONLY) {
            const DWORD count = status == FT_OK ? *static_cast<DWORD*>(arg1) : 0;
            return Record("FT_ListDevices(LIST_NUMBER_ONLY)", status,
                          " count=" + std::to_string(count));
        }
        const std::string description = status == FT_OK ? static_cast<const char*>(arg2) : "";
        return Record("FT_ListDevices(" + std::to_string(reinterpret_cast<std::uintptr_t>(arg1)) +
                          ", LIST_BY_INDEX|OPEN_BY_DESCRIPTION)",
                      status, " " + Trace::Quote(description));
    }
    FT_STATUS OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override {
        const std::string name = static_cast<const char*>(arg);
        return Record("FT_OpenEx(" + Trace::Quote(name) + ", OPEN_BY_DESCRIPTION)",
                      inner_.OpenEx(arg, flags, handle));
    }
    FT_STATUS SetBaudRate(FT_HANDLE handle, ULONG baudRate) override {
        return Record("FT_SetBaudRate(" + std::to_string(baudRate) + ")",
                      inner_.SetBaudRate(handle, baudRate));
    }
    FT_STATUS SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                     UCHAR parity) override {
        return Record("FT_SetDataCharacteristics(" + std::to_string(wordLength) + ", " +
                          std::to_string(stopBits) + ", " + std::to_string(parity) + ")",
                      inner_.SetDataCharacteristics(handle, wordLength, stopBits, parity));
    }
    FT_STATUS SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff) override {
        return Record("FT_SetFlowControl(" + std::to_string(flowControl) + ", " +
                          std::to_string(xon) + ", " + std::to_string(xoff) + ")",
                      inner_.SetFlowControl(handle, flowControl, xon, xoff));
    }
    FT_STATUS SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) override {
        return Record("FT_SetTimeouts(" + std::to_string(readTimeout) + ", " +
                          std::to_string(writeTimeout) + ")",
                      inner_.SetTimeouts(handle, readTimeout, writeTimeout));
    }
    FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD bytesToWrite,
                    DWORD* bytesWritten) override {
        const std::string command(static_cast<const char*>(buffer), bytesToWrite);
        const FT_STATUS status = inner_.Write(handle, buffer, bytesToWrite, bytesWritten);
        if (status == FT_OK) {
            written_ += *bytesWritten;
        }
        return Record("FT_Write(" + Trace::Quote(command) + ", " + std::to_string(bytesToWrite) +
                          ")",
                      status);
    }
    FT_STATUS GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                        DWORD* eventDWord) override {
        const FT_STATUS status = inner_.GetStatus(handle, rxBytes, txBytes, eventDWord);
        const DWORD rx = status == FT_OK ? *rxBytes : 0;
        return Record("FT_GetStatus()", status, " rx=" + std::to_string(rx));
    }
    FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD bytesToRead,
                   DWORD* bytesReturned) override {
        *bytesReturned = 0;
        const FT_STATUS status = inner_.Read(handle, buffer, bytesToRead, bytesReturned);
        read_ += *bytesReturned;
        const std::string delivered(static_cast<const char*>(buffer), *bytesReturned);
        return Record("FT_Read(" + std::to_string(bytesToRead) + ")", status,
                      " " + Trace::Quote(delivered));
    }
    FT_STATUS Purge(FT_HANDLE handle, ULONG mask) override {
        const FT_STATUS status = inner_.Purge(handle, mask);
        trace_.Add(trace_format::Purge(mask, status));
        return status;
    }
    FT_STATUS Close(FT_HANDLE handle) override {
        return Record("FT_Close()", inner_.Close(handle));
    }

private:
    FT_STATUS Record(const std::string& call, FT_STATUS status, const std::string& delivered = "") {
        trace_.Add(call + " -> " + std::to_string(status) + delivered);
        return status;
    }

    D2xx& inner_;
    Trace& trace_;
    std::size_t written_ = 0;
    std::size_t read_ = 0;
};
