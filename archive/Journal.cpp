#include "Journal.h"

#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace archive {
namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QByteArray RowEnd("\r\n");

QString Quoted(const QString& cell) {
    static const QString needsQuotes = QStringLiteral(";\"\r\n");
    for (const QChar c : needsQuotes) {
        if (cell.contains(c)) {
            QString quoted = cell;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return cell;
}

// Our journals start with the byte order mark, which settles it at once; a journal without one was
// saved by some other program, and is read whole to see whether it is UTF-8 all the same.
bool IsUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return true; // not readable now: the append will say why
    }
    const QByteArray start = file.read(ByteOrderMark.size());
    if (start.isEmpty() || start == ByteOrderMark) {
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = utf8.decode(start + file.readAll());
    return !utf8.hasError();
}

// Splits the journal into rows as a spreadsheet does: a CR LF inside quotes belongs to the cell.
QList<QByteArray> Rows(const QByteArray& bytes) {
    QList<QByteArray> rows;
    bool quoted = false;
    qsizetype start = bytes.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted) {
            const qsizetype end = i > start && bytes.at(i - 1) == '\r' ? i - 1 : i;
            rows.append(bytes.mid(start, end - start));
            start = i + 1;
        }
    }
    if (start < bytes.size()) {
        rows.append(bytes.mid(start));
    }
    return rows;
}

QByteArray WithoutRowEnd(const QByteArray& line) {
    return line.endsWith(RowEnd) ? line.chopped(RowEnd.size()) : line;
}

QString LastCell(const QByteArray& row) {
    const qsizetype separator = row.lastIndexOf(';');
    QString cell = QString::fromUtf8(row.mid(separator + 1));
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"'))) {
        cell = cell.mid(1, cell.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return cell;
}

} // namespace

QStringList JournalHeader() {
    return {QStringLiteral("Utskriven"),          QStringLiteral("Tidpunkt för mätning"),
            QStringLiteral("Meddelande"),         QStringLiteral("Fastighetsbeteckning"),
            QStringLiteral("Diameter (mm)"),      QStringLiteral("Sida A (mm)"),
            QStringLiteral("Sida B (mm)"),        QStringLiteral("Skorstenslängd (m)"),
            QStringLiteral("Skorstensarea (m2)"), QStringLiteral("Läckflöde (l/s)"),
            QStringLiteral("Flödesgräns (l/s)"),  QStringLiteral("Anmärkning"),
            QStringLiteral("Utskrift"),           QStringLiteral("PDF-fil")};
}

QByteArray JournalLine(const QStringList& cells) {
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& cell : cells) {
        quoted.append(Quoted(cell));
    }
    return quoted.join(QLatin1Char(';')).toUtf8() + RowEnd;
}

JournalLock::JournalLock(const QString& folder)
    : lock_(std::make_unique<QLockFile>(PathIn(folder))) {
    lock_->setStaleLockTime(StaleAfterMs);
}

QString JournalLock::PathIn(const QString& folder) {
    return QDir(folder).filePath(JournalFileName + QStringLiteral(".lock"));
}

QString JournalLock::Take(int waitMs) {
    if (TakeLock(*lock_, waitMs)) {
        return {};
    }
    switch (lock_->error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("journalen hölls av ett annat program (%1)")
            .arg(QDir::toNativeSeparators(lock_->fileName()));
    case QLockFile::PermissionError:
        return QStringLiteral("ingen rätt att skriva i mappen");
    default:
        return QStringLiteral("journalen kunde inte låsas (%1)")
            .arg(QDir::toNativeSeparators(lock_->fileName()));
    }
}

void JournalLock::Release() {
    lock_->unlock();
}

JournalChoice ChooseJournal(const QString& folder) {
    const QDir dir(folder);
    JournalChoice choice{dir.filePath(JournalFileName), {}};
    for (int attempt = 2; QFileInfo::exists(choice.path) && !IsUtf8(choice.path); ++attempt) {
        if (choice.notUtf8.isEmpty()) {
            choice.notUtf8 = choice.path;
        }
        choice.path = dir.filePath(QStringLiteral("protokoll (%1).csv").arg(attempt));
    }
    return choice;
}

QString AppendToJournal(const QString& journalPath, const QByteArray& rows) {
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadWrite)) {
        return journal.errorString();
    }
    const qint64 size = journal.size();
    QByteArray bytes;
    if (size == 0) {
        bytes = ByteOrderMark + JournalLine(JournalHeader());
    } else {
        if (!journal.seek(size - 1)) {
            return journal.errorString();
        }
        if (journal.read(1) != "\n") {
            bytes = RowEnd;
        }
    }
    bytes += rows;
    QString error;
    if (!journal.seek(size) || journal.write(bytes) != bytes.size()) {
        error = journal.errorString();
    } else {
        error = SyncFile(journal);
    }
    if (!error.isEmpty()) {
        // What got in of the rows goes again: the journal is as it was, and the rows wait.
        journal.resize(size);
        SyncFile(journal);
    }
    return error;
}

bool JournalContents::Holds(const QByteArray& line, const QString& pdfName) const {
    return lines.contains(WithoutRowEnd(line)) ||
           (!pdfName.isEmpty() && pdfNames.contains(pdfName));
}

void JournalContents::Add(const QByteArray& line, const QString& pdfName) {
    lines.insert(WithoutRowEnd(line));
    if (!pdfName.isEmpty()) {
        pdfNames.insert(pdfName);
    }
}

JournalContents ReadJournal(const QString& journalPath) {
    JournalContents contents;
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly)) {
        return contents;
    }
    for (const QByteArray& row : Rows(journal.readAll())) {
        contents.Add(row, LastCell(row));
    }
    return contents;
}

} // namespace archive
