#include "PendingRows.h"

#include "DurableFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QUuid>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace archive {
namespace {

const QString Suffix = QStringLiteral(".json");
const QString DamagedSuffix = QStringLiteral(".beskadigad");
constexpr int StoreLockWaitMs = 10000;

// The store is on this PC: other windows of the program share it, and a crashed one's lock is
// seen at once by its process id.
class StoreLock {
public:
    explicit StoreLock(const QString& folder) : lock_(QDir(folder).filePath(".lock")) {
        QDir().mkpath(folder);
        held_ = TakeLock(lock_, StoreLockWaitMs);
    }
    bool Held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

// Whether the process runs this program: a process id a crashed program had may since have gone
// to another program, which must not keep its rows from being kept.
bool ProgramRuns(qint64 pid) {
    const QString ours = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
#ifdef Q_OS_WIN
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    const bool named = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
    CloseHandle(process);
    return runs && (!named || QFileInfo(QString::fromWCharArray(path, static_cast<int>(size)))
                                      .fileName()
                                      .compare(ours, Qt::CaseInsensitive) == 0);
#else
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) {
        return false;
    }
    // Where /proc cannot tell (another system, another user's process), the process counts; so
    // does one whose program file was replaced (by an update) while it ran.
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    target.remove(QStringLiteral(" (deleted)"));
    return target.isEmpty() || QFileInfo(target).fileName() == ours;
#endif
}

QByteArray Encode(const PendingRow& row) {
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("owner"), row.owner},
                             {QStringLiteral("folder"), row.folder},
                             {QStringLiteral("cells"), QJsonArray::fromStringList(row.cells)},
                             {QStringLiteral("pdfFolder"), row.pdfFolder},
                             {QStringLiteral("pdfStem"), row.pdfStem},
                             {QStringLiteral("attempt"), row.attempt},
                             {QStringLiteral("pdf"), QString::fromLatin1(row.pdf.toBase64())},
                         })
        .toJson(QJsonDocument::Compact);
}

bool Decode(const QByteArray& bytes, PendingRow& row) {
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(bytes, &error).object();
    if (error.error != QJsonParseError::NoError || !object.value("cells").isArray()) {
        return false;
    }
    row.folder = object.value("folder").toString();
    for (const QJsonValue& cell : object.value("cells").toArray()) {
        row.cells.append(cell.toString());
    }
    row.pdfFolder = object.value("pdfFolder").toString();
    row.pdfStem = object.value("pdfStem").toString();
    row.attempt = object.value("attempt").toInt(1);
    row.owner = object.value("owner").toInteger();
    const auto pdf = QByteArray::fromBase64Encoding(object.value("pdf").toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    row.pdf = pdf.decoded;
    return !row.folder.isEmpty() && !row.cells.isEmpty() && pdf;
}

} // namespace

bool PendingRow::OwnedByAnother() const {
    return owner != 0 && owner != QCoreApplication::applicationPid() && ProgramRuns(owner);
}

PendingRows::PendingRows(QString storeFolder) : folder_(std::move(storeFolder)) {}

QString PendingRows::NewId() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
           QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString PendingRows::PathOf(const QString& id) const {
    return QDir(folder_).filePath(id + Suffix);
}

QString PendingRows::Put(const PendingRow& row) {
    const StoreLock lock(folder_);
    if (!lock.Held()) {
        return QStringLiteral("mappen %1 kunde inte låsas").arg(QDir::toNativeSeparators(folder_));
    }
    // Written aside, synced, then renamed over the old one (writing through, on Windows): a crash
    // leaves the old or the new.
    const QString part = PathOf(row.id) + QStringLiteral(".part");
    if (const QString error = WriteSynced(part, Encode(row)); !error.isEmpty()) {
        return error;
    }
    if (const QString error = RenameReplacing(part, PathOf(row.id)); !error.isEmpty()) {
        QFile::remove(part);
        return error;
    }
    return SyncFolder(folder_);
}

QString PendingRows::Remove(const QString& id) {
    const StoreLock lock(folder_);
    QFile file(PathOf(id));
    if (file.exists() && !file.remove()) {
        return file.errorString();
    }
    return {};
}

bool PendingRows::Contains(const QString& id) const {
    return QFile::exists(PathOf(id));
}

PendingRows::Loaded PendingRows::Load() {
    Loaded loaded;
    const StoreLock lock(folder_);
    if (!lock.Held()) {
        return loaded;
    }
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.startsWith(QStringLiteral(".lock")) || name.endsWith(DamagedSuffix)) {
            continue;
        }
        if (!name.endsWith(Suffix)) {
            // A row being written holds the store's lock: this one's writer is gone, and the row
            // it was writing is still there under its old content, or was never kept.
            QFile::remove(dir.filePath(name));
            continue;
        }
        QFile file(dir.filePath(name));
        PendingRow row;
        row.id = name.chopped(Suffix.size());
        if (file.open(QIODevice::ReadOnly) && Decode(file.readAll(), row)) {
            loaded.rows.append(row);
            continue;
        }
        file.close();
        const QString kept = file.fileName() + DamagedSuffix;
        if (QFile::rename(file.fileName(), kept)) {
            loaded.damagedKeeps.append(kept);
        } else {
            loaded.damagedKeeps.append(file.fileName());
        }
    }
    return loaded;
}

} // namespace archive
