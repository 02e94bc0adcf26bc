#include "VirtualPlatform.h"

#include "CivilTime.h"

#include <string>

VirtualPlatform::VirtualPlatform(Trace& trace, LocalDateTime start)
    : trace_(trace), start_(start) {}

void VirtualPlatform::Sleep(int milliseconds) {
    trace_.Add("Sleep(" + std::to_string(milliseconds) + ")");
    if (milliseconds > 0) {
        elapsedMs_ += milliseconds;
    }
}

LocalDateTime VirtualPlatform::Now() {
    const std::int64_t sinceStartMs = elapsedMs_ - elapsedAtStartMs_;
    return civil::FromSeconds(civil::ToSeconds(start_) + sinceStartMs / 1000);
}

void VirtualPlatform::SetNow(LocalDateTime now) {
    // ElapsedMs keeps counting all pauses; only the clock is moved.
    start_ = now;
    elapsedAtStartMs_ = elapsedMs_;
}
