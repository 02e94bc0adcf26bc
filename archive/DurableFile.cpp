/*
 * Holds the low-level file steps that make archive writes last: syncing a file or a folder,
 * writing or appending with a sync, renaming with or without replacing, and taking a lock file. On
 * Windows they use Win32 calls and report numeric error codes; elsewhere they use POSIX calls and
 * report the system's error text. A typical order is WriteSynced, then RenameNoReplace or
 * RenameReplacing, then SyncFolder on Linux.
 */
#include "DurableFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace archive {
namespace {

#ifndef Q_OS_WIN
// strerror gives text in the locale's 8-bit encoding, hence fromLocal8Bit.
QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

} // namespace

QString SyncFile(QFile& file) {
    if (!file.flush()) {
        return file.errorString();
    }
#ifdef Q_OS_WIN
    // Turns the C runtime descriptor into the Win32 handle that FlushFileBuffers needs, so the
    // file must be open.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        return QStringLiteral("filen kunde inte skrivas till disken (fel %1)").arg(GetLastError());
    }
#else
    if (::fsync(file.handle()) != 0) {
        return SystemError(errno);
    }
#endif
    return {};
}

QString SyncFolder(const QString& folder) {
#ifdef Q_OS_WIN
    // Renames are made with MOVEFILE_WRITE_THROUGH, which returns once the new name is on disk.
    Q_UNUSED(folder);
    return {};
#else
    // O_DIRECTORY makes the open fail on anything that is not a folder; a read-only descriptor is
    // enough for fsync.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return SystemError(errno);
    }
    // Some file systems (network shares among them) cannot sync a folder and say so: the data
    // itself was synced, and that is as far as such a system goes.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    return synced ? QString() : SystemError(error);
#endif
}

QString WriteSynced(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.close();
        // A short write leaves no partial file behind, because the whole content was meant to
        // replace it.
        QFile::remove(path);
        return error;
    }
    QString error = SyncFile(file);
    file.close();
    // Closing can fail on its own while flushing. That error is used only when syncing reported
    // none, so the first error is the one returned.
    if (error.isEmpty() && file.error() != QFile::NoError) {
        error = file.errorString();
    }
    if (!error.isEmpty()) {
        QFile::remove(path);
    }
    return error;
}

QString AppendSynced(const QString& path, const QByteArray& bytes) {
#ifdef Q_OS_WIN
    // FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts every write at the end.
    const HANDLE file = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
        FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return QStringLiteral("filen kunde inte öppnas (fel %1)").arg(GetLastError());
    }
    DWORD written = 0;
    QString error;
    if (!WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != static_cast<DWORD>(bytes.size())) {
        error = QStringLiteral("filen kunde inte skrivas (fel %1)").arg(GetLastError());
    } else if (!FlushFileBuffers(file)) {
        error = QStringLiteral("filen kunde inte skrivas till disken (fel %1)").arg(GetLastError());
    }
    CloseHandle(file);
    return error;
#else
    // O_CLOEXEC keeps the descriptor out of child processes; the 0666 mode is narrowed by the
    // umask.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return SystemError(errno);
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    // write may take only part of the buffer. For example, with 10 bytes left and 6 written, the
    // next pass writes the remaining 4 from the advanced pointer.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of zero bytes while data is left would loop forever, so it is reported as a
            // full disk.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        data += written;
        left -= written;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // An EINTR from close is not treated as a failure.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error == 0 ? QString() : SystemError(error);
#endif
}

RenameResult RenameNoReplace(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name, in the same step.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_WRITE_THROUGH)) {
        return {RenameOutcome::Renamed, {}};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return {RenameOutcome::NameTaken, {}};
    }
    return {RenameOutcome::Failed,
            QStringLiteral("filen kunde inte byta namn (fel %1)").arg(error)};
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // With RENAME_NOREPLACE the existence check and the rename are one kernel step, and a taken
    // name fails with EEXIST.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return {RenameOutcome::Renamed, {}};
    }
    if (errno == EEXIST) {
        return {RenameOutcome::NameTaken, {}};
    }
    // EINVAL, ENOSYS and ENOTSUP mean the kernel or file system lacks the flag, so the code falls
    // through to the link method below.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return {RenameOutcome::Failed, SystemError(errno)};
    }
#endif
    // A second name for the file is made only if the name is free, in one step; then the old
    // name goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return {RenameOutcome::Renamed, {}};
    }
    if (errno == EEXIST) {
        return {RenameOutcome::NameTaken, {}};
    }
    // A file system without a second name for a file (FAT, some shares): the journal's lock keeps
    // other copies of the program away meanwhile, so a check before the rename is enough there.
    if (QFileInfo::exists(to)) {
        return {RenameOutcome::NameTaken, {}};
    }
    if (::rename(source.constData(), target.constData()) == 0) {
        return {RenameOutcome::Renamed, {}};
    }
    return {RenameOutcome::Failed, SystemError(errno)};
#endif
}

QString RenameReplacing(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return QStringLiteral("filen kunde inte byta namn (fel %1)").arg(GetLastError());
#else
    // POSIX rename replaces the target in one step, so a reader sees either the old file or the
    // new one.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return {};
    }
    return SystemError(errno);
#endif
}

bool TakeLock(QLockFile& lock, int waitMs) {
    // An empty lock file counts as abandoned once it is older than this.
    constexpr int EmptyStaleMs = 1000;
    constexpr int SliceMs = 100;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QFileInfo file(lock.fileName());
        // The check runs before every try, so an abandoned empty file is cleared within one slice
        // of passing a second's age.
        if (file.exists() && file.size() == 0 &&
            file.lastModified().msecsTo(QDateTime::currentDateTime()) > EmptyStaleMs) {
            QFile::remove(file.filePath());
        }
        const qint64 left = waitMs - waited.elapsed();
        // Each try waits at most one slice, and a negative remainder becomes 0. For example, with
        // waitMs 250 the tries wait 100, 100 and then 50 ms, after which the elapsed time reaches
        // 250 and the wait ends. With waitMs 0 there is exactly one immediate try.
        if (lock.tryLock(static_cast<int>(std::clamp<qint64>(left, 0, SliceMs)))) {
            return true;
        }
        // Any error other than the lock being held, such as no permission to create the file, ends
        // the wait at once.
        if (lock.error() != QLockFile::LockFailedError || waited.elapsed() >= waitMs) {
            return false;
        }
    }
}

} // namespace archive
