#pragma once
// The name of a kept PDF copy: print date and time, the first line of the property designation,
// then the PC that printed it, e.g. "2026-12-13 0942 Stockholm Söder 1-23, KONTORET.pdf": two PCs
// printing the same property in the same minute into one synced folder make two names, never one
// name that a sync client would have to settle. Safe on Windows and Linux alike.

#include <QDateTime>
#include <QString>

namespace archive {

// The longest name stem in UTF-8 bytes: well inside a file name's 255 bytes with room for
// " (n).pdf", and short enough that the whole path stays within what Windows programs take.
constexpr int MaxStemBytes = 120;

// The name without its extension; without the PC's part when pcName is empty.
QString ProtocolFileStem(const QDateTime& printedAt, const QString& designation,
                         const QString& pcName = QString());
// The stem with ".pdf" for the first try and " (2).pdf", " (3).pdf"... for the later ones.
QString ProtocolFileName(const QString& stem, int attempt);

} // namespace archive
