#include "TraceFormat.h"

namespace trace_format {

namespace {

std::string Result(const std::string& call, FT_STATUS status) {
    return call + " -> " + std::to_string(status);
}

// The mask by the names of its bits, or as a number when it holds bits the interface lacks.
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

std::string Purge(ULONG mask, FT_STATUS status) {
    return Result("FT_Purge(" + PurgeMask(mask) + ")", status);
}

} // namespace trace_format
