#include "Journal.h"

#include "DurableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace archive {
namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QByteArray RowEnd("\r\n");
// Far more than the rows written since a write reported failed: the row is looked for in this much
// of the journal's end.
constexpr qint64 TailBytes = 256 * 1024;
// Longer than nearly every row.
constexpr qint64 RowBytes = 4096;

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

QByteArray HeaderLine() {
    return JournalLine(JournalHeader());
}

// A journal nothing was written in yet, or a spreadsheet left with nothing but a byte order mark.
bool HoldsNoRow(const QByteArray& start, qint64 size) {
    return size <= ByteOrderMark.size() + 2 &&
           QByteArray(start).replace(ByteOrderMark, QByteArray()).trimmed().isEmpty();
}

// Whether this program's rows fit under the journal's header: the same columns, in UTF-8. A
// journal that cannot be read now is taken as it is: the append says why it cannot be written.
bool Fits(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray start = file.read(HeaderLine().size() + ByteOrderMark.size() + 2);
    if (HoldsNoRow(start, file.size())) {
        return true;
    }
    const QByteArray header =
        start.startsWith(ByteOrderMark) ? start.mid(ByteOrderMark.size()) : start;
    return header.startsWith(HeaderLine());
}

} // namespace

QStringList JournalHeader() {
    return {QStringLiteral("Utskriven"),
            QStringLiteral("Tidpunkt för mätning"),
            QStringLiteral("Meddelande"),
            QStringLiteral("Fastighetsbeteckning"),
            QStringLiteral("Diameter (mm)"),
            QStringLiteral("Sida A (mm)"),
            QStringLiteral("Sida B (mm)"),
            QStringLiteral("Skorstenslängd (m)"),
            QStringLiteral("Skorstensarea (m2)"),
            QStringLiteral("Läckflöde (l/s)"),
            QStringLiteral("Flödesgräns (l/s)"),
            QStringLiteral("Anmärkning"),
            QStringLiteral("Utskrift"),
            QStringLiteral("PDF-fil"),
            QStringLiteral("Nyckel")};
}

QString ThisPcName() {
    // Only what a file name holds on Windows and Linux alike.
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString name;
    for (const QChar c : QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0)) {
        name += refused.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('-') : c;
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("den här datorn") : name.toUpper();
}

QString JournalFileNameFor(const QString& pcName) {
    return QStringLiteral("protokoll %1.csv").arg(pcName);
}

bool IsJournalName(const QString& fileName) {
    return fileName.startsWith(QStringLiteral("protokoll"), Qt::CaseInsensitive) &&
           fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QByteArray JournalLine(const QStringList& cells) {
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& cell : cells) {
        quoted.append(Quoted(cell));
    }
    return quoted.join(QLatin1Char(';')).toUtf8() + RowEnd;
}

JournalLock::JournalLock(const QString& lockFolder, const QString& archiveFolder)
    : lock_(std::make_unique<QLockFile>(PathFor(lockFolder, archiveFolder))) {
    QDir().mkpath(lockFolder);
}

QString JournalLock::PathFor(const QString& lockFolder, const QString& archiveFolder) {
    const QByteArray id =
        QCryptographicHash::hash(QDir::cleanPath(archiveFolder).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(lockFolder).filePath(QStringLiteral("journal-%1.lock").arg(QLatin1String(id)));
}

QString JournalLock::Take(int waitMs) {
    if (TakeLock(*lock_, waitMs)) {
        return {};
    }
    return lock_->error() == QLockFile::LockFailedError
               ? QStringLiteral("journalen skrevs av ett annat fönster av programmet")
               : QStringLiteral("journalen kunde inte låsas (%1)")
                     .arg(QDir::toNativeSeparators(lock_->fileName()));
}

JournalChoice ChooseJournal(const QString& folder, const QString& pcName) {
    const QDir dir(folder);
    const QString own = dir.filePath(JournalFileNameFor(pcName));
    JournalChoice choice{own, {}};
    for (int attempt = 2; QFileInfo(choice.path).isFile() && !Fits(choice.path); ++attempt) {
        if (choice.passedOver.isEmpty()) {
            choice.passedOver = choice.path;
        }
        choice.path =
            dir.filePath(QStringLiteral("protokoll %1 (%2).csv").arg(pcName).arg(attempt));
    }
    return choice;
}

QString AppendToJournal(const QString& journalPath, const QByteArray& line, const QString& key,
                        bool checkTail) {
    QByteArray bytes;
    {
        QFile journal(journalPath);
        if (journal.exists() && !journal.open(QIODevice::ReadOnly)) {
            return journal.errorString();
        }
        const qint64 size = journal.isOpen() ? journal.size() : 0;
        // The last row is enough to see whether it was cut short; the row looked for after a
        // reported failure may lie further up.
        QByteArray tail;
        for (qint64 want = checkTail ? TailBytes : RowBytes; size > 0;) {
            const qint64 from = std::max<qint64>(0, size - want);
            if (!journal.seek(from)) {
                return journal.errorString();
            }
            tail = journal.read(size - from);
            if (tail.size() != size - from) {
                return journal.errorString();
            }
            if (from == 0 || want >= TailBytes || tail.indexOf('\n') >= 0) {
                break;
            }
            want = TailBytes;
        }
        if (checkTail && !key.isEmpty() && tail.contains(key.toUtf8())) {
            // Its row got in, though the write was reported failed; at most its line end did not.
            return tail.endsWith('\n') ? QString() : AppendSynced(journalPath, RowEnd);
        }
        if (HoldsNoRow(tail, size)) {
            bytes = (tail.startsWith(ByteOrderMark) ? QByteArray() : ByteOrderMark) + HeaderLine();
        } else if (!tail.endsWith('\n')) {
            // Our rows hold no line break: an odd number of quotes since the last one leaves a
            // quoted cell open, which would take every later row into it.
            const qsizetype rowStart = tail.lastIndexOf('\n') + 1;
            if (tail.mid(rowStart).count('"') % 2 != 0) {
                bytes += '"';
            }
            bytes += RowEnd;
        }
    }
    bytes += line;
    return AppendSynced(journalPath, bytes);
}

QSet<QString> JournalKeys(const QString& journalPath) {
    QSet<QString> keys;
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly)) {
        return keys;
    }
    // The key is the last cell, and never needs quotes.
    const QByteArray bytes = journal.readAll();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        qsizetype rowEnd = end;
        if (rowEnd > start && bytes.at(rowEnd - 1) == '\r') {
            --rowEnd;
        }
        const qsizetype separator = rowEnd > start ? bytes.lastIndexOf(';', rowEnd - 1) : -1;
        if (separator >= start) {
            keys.insert(QString::fromLatin1(bytes.mid(separator + 1, rowEnd - separator - 1)));
        }
        start = end + 1;
    }
    return keys;
}

} // namespace archive
