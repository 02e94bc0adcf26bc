#pragma once
// The cells of one journal row, as a spreadsheet should read them: the measured values as bare
// numbers with a decimal comma (a Swedish spreadsheet's own form, whatever the PC's language), the
// times as "YYYY-MM-DD HH:MM", and typed text kept as text.

#include "ProtocolPage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace archive {

// "2,5 m" or "2.5 m" under the unit "m" gives "2,5"; an empty box an empty cell. A box that holds
// something else than a number and its unit (the operator typed over it) is kept as it was typed.
QString NumberCell(const QString& shown, const QString& unit);

// Text as a spreadsheet must show it: on one line, and never taken for a formula.
QString TextCell(const QString& text);

// The whole row: the window's boxes as printed, the print time, what became of the paper
// ("utskrivet på ...") and the PDF's name (empty when none was kept).
QStringList JournalCells(const print::ProtocolFields& fields, const QDateTime& printedAt,
                         const QString& paper, const QString& pdfName);

} // namespace archive
