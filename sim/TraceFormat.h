#pragma once
// The trace line of each D2XX call, shared by the simulated instrument and the tests' wrappers
// around real backends, so a run over a tty and a run against the simulator compare line by line.

#include "D2xxTypes.h"

#include <string>

namespace trace_format {

// "FT_Purge(RX) -> 0"
std::string Purge(ULONG mask, FT_STATUS status);

} // namespace trace_format
