#include "Journal.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace archive {
namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QByteArray RowEnd("\r\n");

// A spreadsheet program takes a cell that starts with one of these for a formula and runs it:
// typed text must stay text, so it gets the apostrophe that marks a cell as text.
bool ReadsAsFormula(const QString& text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

QString Field(const QString& value) {
    const QString text = ReadsAsFormula(value) ? QLatin1Char('\'') + value : value;
    static const QString needsQuotes = QStringLiteral(";\"\r\n");
    for (const QChar c : needsQuotes) {
        if (text.contains(c)) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

} // namespace

QStringList JournalHeader() {
    return {QStringLiteral("Utskriven"),
            QStringLiteral("Tidpunkt för mätning"),
            QStringLiteral("Fastighetsbeteckning"),
            QStringLiteral("Diameter"),
            QStringLiteral("Sida A"),
            QStringLiteral("Sida B"),
            QStringLiteral("Skorstenslängd"),
            QStringLiteral("Skorstensarea"),
            QStringLiteral("Läckflöde"),
            QStringLiteral("Flödesgräns"),
            QStringLiteral("Anmärkning"),
            QStringLiteral("PDF-fil")};
}

QByteArray JournalLine(const QStringList& fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields) {
        quoted.append(Field(field));
    }
    return quoted.join(QLatin1Char(';')).toUtf8() + RowEnd;
}

QString AppendToJournal(const QString& journalPath, const QByteArray& rows) {
    const QFileInfo info(journalPath);
    if (!QDir().mkpath(info.absolutePath())) {
        return QStringLiteral("mappen %1 kunde inte skapas")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    }
    QByteArray content;
    if (info.exists()) {
        // A journal that cannot be read is never replaced: its rows would be lost.
        QFile existing(journalPath);
        if (!existing.open(QIODevice::ReadOnly)) {
            return existing.errorString();
        }
        content = existing.readAll();
        if (existing.error() != QFile::NoError) {
            return existing.errorString();
        }
        if (!content.isEmpty() && !content.endsWith('\n')) {
            content += RowEnd;
        }
    }
    if (content.isEmpty()) {
        content = ByteOrderMark + JournalLine(JournalHeader());
    }
    return ReplaceFile(journalPath, content + rows);
}

} // namespace archive
