#include "Cp1252.h"

#include <array>

namespace {

// Bytes 0x80..0x9F. The five bytes the code page leaves undefined keep their own value so that
// bytes read from the instrument come back unchanged when they are sent again.
constexpr std::array<char16_t, 32> HighControlRange = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

constexpr char Unmappable = '?';

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

char EncodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
        if (HighControlRange[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return Unmappable;
}

} // namespace

namespace cp1252 {

std::string Encode(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // One character outside the code page, however many code units it takes.
            ++i;
            bytes.push_back(Unmappable);
            continue;
        }
        bytes.push_back(EncodeOne(c));
    }
    return bytes;
}

std::u16string Decode(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 0x80 && byte <= 0x9F) {
            text.push_back(HighControlRange[byte - 0x80]);
        } else {
            text.push_back(static_cast<char16_t>(byte));
        }
    }
    return text;
}

} // namespace cp1252
