#pragma once
// Everything the handlers need from the operating system besides the instrument: a blocking pause
// and the local clock. Tests substitute a virtual platform that records pauses and never waits.

#include <cstdint>

struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual void Sleep(int milliseconds) = 0;
    virtual LocalDateTime Now() = 0;
    // Milliseconds on a clock that only moves forward, for measuring how long something took.
    virtual std::int64_t SteadyMs() = 0;
};

// Blocks the calling thread for real and reads the system's local time.
class SystemPlatform final : public Platform {
public:
    void Sleep(int milliseconds) override;
    LocalDateTime Now() override;
    std::int64_t SteadyMs() override;
};
