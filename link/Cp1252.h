#pragma once
// Windows-1252, the ANSI code page the instrument's texts travel in: one byte per character on
// every platform. A character the code page cannot hold becomes '?'. The five bytes the code page
// leaves undefined map to the C1 controls of the same value, so bytes survive a round trip.

#include <string>

namespace cp1252 {
std::string Encode(const std::u16string& text);
std::u16string Decode(const std::string& bytes);
} // namespace cp1252
