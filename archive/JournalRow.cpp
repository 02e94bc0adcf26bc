#include "JournalRow.h"

#include <QRegularExpression>

namespace archive {
namespace {

QString OnOneLine(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return QString(text).replace(lineBreak, QStringLiteral(" "));
}

// A spreadsheet program takes a cell that starts with one of these for a formula and runs it:
// typed text must stay text, so it gets the apostrophe that marks a cell as text.
bool ReadsAsFormula(const QString& text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

// The time stamp the window shows ("2010-03-07  09:45", two spaces) with one space, which a
// spreadsheet reads as a date and time; empty when the box holds no valid time.
QString TimeCell(const QString& shown) {
    static const QRegularExpression stamp(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d)[ \t]+(\d\d:\d\d)$)"));
    const QRegularExpressionMatch match = stamp.match(shown.trimmed());
    if (!match.hasMatch()) {
        return {};
    }
    const QString text = match.captured(1) + QLatin1Char(' ') + match.captured(2);
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")).isValid() ? text
                                                                                     : QString();
}

} // namespace

QString NumberCell(const QString& shown, const QString& unit) {
    const QString text = shown.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    static const QRegularExpression number(
        QStringLiteral(R"(^([+-]?\d+)(?:[.,](\d+))?(?:\s*(\S+))?$)"));
    const QRegularExpressionMatch match = number.match(text);
    const QString typedUnit = match.captured(3);
    const bool unitFits = typedUnit.isEmpty() ||
                          typedUnit.compare(unit, Qt::CaseInsensitive) == 0 ||
                          (unit == QStringLiteral("m2") && typedUnit == QStringLiteral("m²"));
    if (!match.hasMatch() || !unitFits) {
        return TextCell(shown);
    }
    QString cell = match.captured(1);
    if (cell.startsWith(QLatin1Char('+'))) {
        cell.remove(0, 1);
    }
    if (match.hasCaptured(2)) {
        cell += QLatin1Char(',') + match.captured(2);
    }
    return cell;
}

QString TextCell(const QString& text) {
    // As the protocol prints the boxes: without the leading spaces they may hold.
    const QString line = OnOneLine(text).trimmed();
    return ReadsAsFormula(line) ? QLatin1Char('\'') + line : line;
}

QStringList JournalCells(const print::ProtocolFields& fields, const QDateTime& printedAt,
                         const QString& paper, const QString& pdfName) {
    const QString time = TimeCell(fields.measTime);
    return {printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            time,
            time.isEmpty() ? TextCell(fields.measTime) : QString(),
            TextCell(fields.fastighet),
            NumberCell(fields.dia, QStringLiteral("mm")),
            NumberCell(fields.sidA, QStringLiteral("mm")),
            NumberCell(fields.sidB, QStringLiteral("mm")),
            NumberCell(fields.langd, QStringLiteral("m")),
            NumberCell(fields.area, QStringLiteral("m2")),
            NumberCell(fields.flode, QStringLiteral("l/s")),
            NumberCell(fields.flodesgrans, QStringLiteral("l/s")),
            TextCell(fields.anm),
            TextCell(paper),
            pdfName};
}

} // namespace archive
