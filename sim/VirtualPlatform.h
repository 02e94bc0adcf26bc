#pragma once
// A platform for tests: pauses are recorded in the trace as "Sleep(ms)" and advance a virtual
// clock instead of waiting; Now() and SteadyMs() read that clock.

#include "Platform.h"
#include "Trace.h"

#include <cstdint>

class VirtualPlatform final : public Platform {
public:
    VirtualPlatform(Trace& trace, LocalDateTime start);

    void Sleep(int milliseconds) override;
    LocalDateTime Now() override;
    std::int64_t SteadyMs() override { return elapsedMs_; }

    void SetNow(LocalDateTime now);
    std::int64_t ElapsedMs() const { return elapsedMs_; }

private:
    Trace& trace_;
    LocalDateTime start_;
    std::int64_t elapsedMs_ = 0;
    std::int64_t elapsedAtStartMs_ = 0;
};
