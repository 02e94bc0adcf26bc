#include "SampleRecords.h"

#include "CivilTime.h"

#include <cmath>
#include <cstdio>

namespace {

struct Measurement {
    int daysAgo;
    int hour;
    int minute;
    int diameterMm; // 0 for a rectangular flue
    int sideAMm;    // 0 for a round flue
    int sideBMm;
    int lengthDm;
    int leakFlowDl; // 0.1 l/s
};

// The flow limit the instrument applies: 0.5 l/s per square metre of inner flue surface.
constexpr double LimitPerSquareMetre = 0.5;
constexpr double Pi = 3.14159265358979323846;

constexpr Measurement Made[] = {
    {40, 9, 15, 150, 0, 0, 85, 9},    {33, 13, 40, 0, 200, 150, 110, 21},
    {21, 10, 5, 130, 0, 0, 62, 18},   {14, 8, 30, 200, 0, 0, 145, 30},
    {6, 15, 20, 0, 250, 250, 98, 44}, {2, 11, 45, 180, 0, 0, 73, 6},
};

std::string Text(const Measurement& m, const LocalDateTime& today) {
    const std::int64_t day = civil::DaysFromDate(today.year, today.month, today.day) - m.daysAgo;
    const LocalDateTime date = civil::FromSeconds(day * 86400);

    const double lengthM = m.lengthDm / 10.0;
    const double perimeterM =
        m.diameterMm > 0 ? Pi * m.diameterMm / 1000.0 : 2.0 * (m.sideAMm + m.sideBMm) / 1000.0;
    const int areaCm2 = static_cast<int>(std::lround(perimeterM * lengthM * 100.0));
    const int limitCl = static_cast<int>(std::lround(areaCm2 * LimitPerSquareMetre));

    // Every field fits its width for the values above; the spare room only quiets the compiler.
    char text[64];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02X%02X%02X%02X%04X%04X%04X",
                  date.year % 100, date.month, date.day, m.hour, m.minute, m.diameterMm, m.sideAMm,
                  m.sideBMm, m.lengthDm, areaCm2, m.leakFlowDl, limitCl);
    return text;
}

} // namespace

namespace sample {

std::vector<std::string> Records(const LocalDateTime& today) {
    std::vector<std::string> records;
    for (const Measurement& m : Made) {
        records.push_back(Text(m, today));
    }
    return records;
}

} // namespace sample
