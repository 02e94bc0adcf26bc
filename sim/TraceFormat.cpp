#include "TraceFormat.h"

#include "Trace.h"

namespace trace_format {

namespace {

std::string Result(const std::string& call, FT_STATUS status) {
    return call + " -> " + std::to_string(status);
}

std::string HexByte(unsigned value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(value >> 4) & 0x0F], Digits[value & 0x0F]};
}

std::string Flags(DWORD flags) {
    if (flags == FT_LIST_NUMBER_ONLY) {
        return "LIST_NUMBER_ONLY";
    }
    if (flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION)) {
        return "LIST_BY_INDEX|OPEN_BY_DESCRIPTION";
    }
    if (flags == FT_OPEN_BY_DESCRIPTION) {
        return "OPEN_BY_DESCRIPTION";
    }
    return "0x" + HexByte(flags >> 24) + HexByte(flags >> 16) + HexByte(flags >> 8) +
           HexByte(flags);
}

std::string PurgeMask(ULONG mask) {
    switch (mask) {
    case FT_PURGE_RX:
        return "RX";
    case FT_PURGE_TX:
        return "TX";
    case FT_PURGE_RX | FT_PURGE_TX:
        return "RX|TX";
    default:
        return std::to_string(mask);
    }
}

} // namespace

std::string ListDevices(DWORD flags, FT_STATUS status) {
    return Result("FT_ListDevices(" + Flags(flags) + ")", status);
}

std::string ListDeviceCount(FT_STATUS status, DWORD count) {
    return ListDevices(FT_LIST_NUMBER_ONLY, status) + " count=" + std::to_string(count);
}

std::string ListDeviceDescription(std::uintptr_t index, FT_STATUS status,
                                  const std::string& description) {
    return Result("FT_ListDevices(" + std::to_string(index) + ", " +
                      Flags(FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) + ")",
                  status) +
           " " + Trace::Quote(description);
}

std::string OpenEx(const std::string& name, DWORD flags, FT_STATUS status) {
    return Result("FT_OpenEx(" + Trace::Quote(name) + ", " + Flags(flags) + ")", status);
}

std::string SetBaudRate(ULONG baudRate, FT_STATUS status) {
    return Result("FT_SetBaudRate(" + std::to_string(baudRate) + ")", status);
}

std::string SetDataCharacteristics(UCHAR wordLength, UCHAR stopBits, UCHAR parity,
                                   FT_STATUS status) {
    return Result("FT_SetDataCharacteristics(" + std::to_string(wordLength) + ", " +
                      std::to_string(stopBits) + ", " + std::to_string(parity) + ")",
                  status);
}

std::string SetFlowControl(USHORT flowControl, UCHAR xon, UCHAR xoff, FT_STATUS status) {
    return Result("FT_SetFlowControl(" + std::to_string(flowControl) + ", " + std::to_string(xon) +
                      ", " + std::to_string(xoff) + ")",
                  status);
}

std::string SetTimeouts(ULONG readTimeout, ULONG writeTimeout, FT_STATUS status) {
    return Result("FT_SetTimeouts(" + std::to_string(readTimeout) + ", " +
                      std::to_string(writeTimeout) + ")",
                  status);
}

std::string Write(const std::string& bytes, DWORD bytesToWrite, FT_STATUS status) {
    return Result("FT_Write(" + Trace::Quote(bytes) + ", " + std::to_string(bytesToWrite) + ")",
                  status);
}

std::string GetStatus(FT_STATUS status, DWORD rxBytes) {
    return Result("FT_GetStatus()", status) + " rx=" + std::to_string(rxBytes);
}

std::string Read(DWORD bytesToRead, FT_STATUS status, const std::string& delivered) {
    return Result("FT_Read(" + std::to_string(bytesToRead) + ")", status) + " " +
           Trace::Quote(delivered);
}

std::string Purge(ULONG mask, FT_STATUS status) {
    return Result("FT_Purge(" + PurgeMask(mask) + ")", status);
}

std::string Close(FT_STATUS status) {
    return Result("FT_Close()", status);
}

} // namespace trace_format
