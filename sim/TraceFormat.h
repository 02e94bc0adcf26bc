#pragma once
// The trace line of each D2XX call: the call with its arguments, " -> " and the status it
// returned, then what it delivered. The simulated instrument and the tests' wrappers around real
// backends both write through these, so a run over a tty compares line by line with a run against
// the simulator. A failed call shows what it delivered: count=0, rx=0, "" for no bytes.

#include "D2xxTypes.h"

#include <cstdint>
#include <string>

namespace trace_format {

// FT_ListDevices(0x00000001) -> 6, for flags the program never passes.
std::string ListDevices(DWORD flags, FT_STATUS status);
// FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=1
std::string ListDeviceCount(FT_STATUS status, DWORD count);
// FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 "FT232R USB UART"
std::string ListDeviceDescription(std::uintptr_t index, FT_STATUS status,
                                  const std::string& description);
// FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0
std::string OpenEx(const std::string& name, DWORD flags, FT_STATUS status);
// FT_SetBaudRate(9600) -> 0
std::string SetBaudRate(ULONG baudRate, FT_STATUS status);
// FT_SetDataCharacteristics(8, 0, 0) -> 0
std::string SetDataCharacteristics(UCHAR wordLength, UCHAR stopBits, UCHAR parity,
                                   FT_STATUS status);
// FT_SetFlowControl(0, 0, 0) -> 0
std::string SetFlowControl(USHORT flowControl, UCHAR xon, UCHAR xoff, FT_STATUS status);
// FT_SetTimeouts(5000, 0) -> 0
std::string SetTimeouts(ULONG readTimeout, ULONG writeTimeout, FT_STATUS status);
// FT_Write("X", 1) -> 0
std::string Write(const std::string& bytes, DWORD bytesToWrite, FT_STATUS status);
// FT_GetStatus() -> 0 rx=6
std::string GetStatus(FT_STATUS status, DWORD rxBytes);
// FT_Read(6) -> 0 "#C03\r\n"
std::string Read(DWORD bytesToRead, FT_STATUS status, const std::string& delivered);
// FT_Purge(RX) -> 0; the mask as RX, TX or RX|TX, or as a number when it holds other bits.
std::string Purge(ULONG mask, FT_STATUS status);
// FT_Close() -> 0
std::string Close(FT_STATUS status);

} // namespace trace_format
