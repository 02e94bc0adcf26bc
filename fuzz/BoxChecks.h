#pragma once
// What may stand in a measurement box, whatever the instrument sent: a fuzz target that finds
// anything else stops with the box and its text.

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char* what, const QString& text) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s: \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

inline void Require(bool holds, const char* what, const QString& text = QString()) {
    if (!holds) {
        Fail(what, text);
    }
}

inline bool IsDigits(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// A number as HexDec writes it in mode 0, 1 or 2: integer digits without a leading zero (a lone
// 0 aside), then for modes 1 and 2 the separator and exactly that many decimals.
inline bool IsWellFormedNumber(const QString& text, int decimals, QChar separator) {
    const QString integer = decimals == 0 ? text : text.left(text.size() - decimals - 1);
    if (!IsDigits(integer) || (integer.size() > 1 && integer.front() == u'0')) {
        return false;
    }
    if (decimals == 0) {
        return true;
    }
    return text.at(integer.size()) == separator && IsDigits(text.right(decimals));
}

// Empty, "?" + unit, or a well-formed number + unit.
inline void RequireValueBox(const char* box, const QString& text, const QString& unit, int decimals,
                            QChar separator) {
    if (text.isEmpty()) {
        return;
    }
    Require(text.endsWith(unit), box, text);
    const QString value = text.left(text.size() - unit.size());
    Require(value == QStringLiteral("?") || IsWellFormedNumber(value, decimals, separator), box,
            text);
}

} // namespace fuzzcheck
