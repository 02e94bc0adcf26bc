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
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".lackprov-XXXXXX.part")));
    if (!part.open()) {
        return {{}, part.errorString()};
    }
    if (part.write(bytes) != bytes.size() || !part.flush()) {
        return {{}, part.errorString()};
    }
    part.close();
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString target = QDir(folder).filePath(nameFor(attempt));
        // Renaming refuses a name that exists, atomically, so a file that appears meanwhile is
        // kept too.
        QFile written(part.fileName());
        if (written.rename(target)) {
            part.setAutoRemove(false);
            return {target, {}};
        }
        if (!QFileInfo::exists(target)) {
            return {{}, written.errorString()};
        }
    }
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
