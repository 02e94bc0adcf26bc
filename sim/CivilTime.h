#pragma once
// Calendar arithmetic on local date-times without the C library's time zone rules: the virtual
// clock and the simulated instrument's records must come out the same on every machine.

#include "Platform.h"

#include <cstdint>

namespace civil {
// Days since 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t DaysFromDate(int year, int month, int day);
// Seconds since 1970-01-01 00:00:00 of the same calendar; no time zone, no leap seconds.
std::int64_t ToSeconds(const LocalDateTime& time);
LocalDateTime FromSeconds(std::int64_t seconds);
} // namespace civil
