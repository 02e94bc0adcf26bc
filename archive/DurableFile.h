#pragma once
// Files that survive a crash or a power cut: written, synced to the disk, then renamed into place
// under a name that no other file holds, and the folder synced so that the new name lasts too.

#include <QByteArray>
#include <QString>

class QFile;
class QLockFile;

namespace archive {

// Flushes Qt's buffer and makes the system write the file's data to the disk. Returns the error.
QString SyncFile(QFile& file);

// Makes a rename or a new file in the folder last (on Windows the rename itself writes through).
QString SyncFolder(const QString& folder);

// Writes the bytes as the file's whole content and syncs it. Returns the error, or empty.
QString WriteSynced(const QString& path, const QByteArray& bytes);

// Adds the bytes at the end of the file (made when missing) in append mode, with one write, and
// syncs it: whatever else writes the file, the bytes land at its end and overwrite nothing. On a
// failure some of them may have got in. Returns the error, or empty.
QString AppendSynced(const QString& path, const QByteArray& bytes);

enum class RenameOutcome {
    Renamed,
    NameTaken, // a file of that name exists: nothing was changed
    Failed,
};

struct RenameResult {
    RenameOutcome outcome = RenameOutcome::Failed;
    QString error;
};

// Renames a file, never over an existing one: the check and the rename are one step where the
// file system allows it.
RenameResult RenameNoReplace(const QString& from, const QString& to);

// Renames a file over another, the new name on the disk when it returns (with the folder synced
// after it, on Linux). Returns the error, or empty.
QString RenameReplacing(const QString& from, const QString& to);

// Waits up to waitMs for the lock. Besides the locks QLockFile takes over itself (their process is
// gone, or on another PC they are older than its stale time), an empty lock file goes once it has
// stood for a second: a process killed between making the file and writing its name in it leaves
// one, and no live holder ever keeps it empty for long.
bool TakeLock(QLockFile& lock, int waitMs);

} // namespace archive
