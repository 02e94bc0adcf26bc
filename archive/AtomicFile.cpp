#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace archive {
namespace {

// A writer gives up on a name taken this many times over: something else is wrong then.
constexpr int MaxAttempts = 999;

} // namespace

WriteResult WriteNewFile(const QString& folder, const std::function<QString(int)>& nameFor,
                         const QByteArray& bytes) {
    QString partPath;
    {
        // The temporary file holds its handle until it is destroyed, and Windows renames no file
        // that is open: it is written and let go before it is renamed.
        QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".lackprov-XXXXXX.part")));
        if (!part.open()) {
            return {{}, part.errorString()};
        }
        if (part.write(bytes) != bytes.size() || !part.flush()) {
            return {{}, part.errorString()};
        }
        part.setAutoRemove(false);
        partPath = part.fileName();
    }
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString target = QDir(folder).filePath(nameFor(attempt));
        // Renaming refuses a name that exists, atomically, so a file that appears meanwhile is
        // kept too.
        QFile written(partPath);
        if (written.rename(target)) {
            return {target, {}};
        }
        if (!QFileInfo::exists(target)) {
            QFile::remove(partPath);
            return {{}, written.errorString()};
        }
    }
    QFile::remove(partPath);
    return {{}, QStringLiteral("%1 namn är redan tagna").arg(MaxAttempts)};
}

QString ReplaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QString() : file.errorString();
}

} // namespace archive
