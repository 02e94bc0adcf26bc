#pragma once
// Files written whole or not at all: the bytes go into a temporary file in the target folder,
// which is then renamed into place. A crash, a full disk or a locked file leave the old state.

#include <QByteArray>
#include <QString>

#include <functional>

namespace archive {

struct WriteResult {
    QString path;  // the file written; empty when nothing was
    QString error; // why not; empty on success
};

// Writes a file that did not exist before, never replacing one: nameFor(1), nameFor(2)... are
// tried in the folder until a free name takes the file.
WriteResult WriteNewFile(const QString& folder, const std::function<QString(int)>& nameFor,
                         const QByteArray& bytes);

// Replaces the file's content with the bytes, or leaves it as it was. Returns the error, or empty.
QString ReplaceFile(const QString& path, const QByteArray& bytes);

} // namespace archive
