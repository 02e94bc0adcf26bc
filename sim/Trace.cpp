#include "Trace.h"

std::string Trace::Text() const {
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines_[i];
    }
    return text;
}

std::string Trace::Quote(const std::string& bytes) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                quoted += c;
            } else {
                quoted += "\\x";
                quoted += HexDigits[byte >> 4];
                quoted += HexDigits[byte & 0x0F];
            }
        }
    }
    quoted += '"';
    return quoted;
}
