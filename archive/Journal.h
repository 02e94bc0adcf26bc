#pragma once
// The journals: one row per printed protocol, for a spreadsheet. UTF-8 with a byte order mark, ";"
// between fields, fields quoted where they must be, CR LF after each row.
//
// Each PC writes a journal of its own, "protokoll <PC>.csv", so that a folder synced by OneDrive or
// Dropbox, or shared between PCs, never has two PCs writing one file; the lists read every journal
// of the folder as one. Rows are only ever added at the end, in append mode (a write never lands
// anywhere but at the end, whoever else writes), one writer of this PC at a time (JournalLock),
// and synced: a journal is never read whole nor rewritten while printing, so a print costs the
// same with ten rows or a hundred thousand, and a synced folder uploads only what changed.

#include <QByteArray>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace archive {

// The journal the first releases wrote, shared by every PC; read, never written any more.
inline const QString JournalFileName = QStringLiteral("protokoll.csv");

// The column titles, the first row of every journal, in order. The PDF's name comes next to last;
// the last column holds a key unique to the protocol, which finds a row again whatever else
// changed.
QStringList JournalHeader();
constexpr int PdfColumn = 13;
constexpr int KeyColumn = 14;

// This PC's name as a file name can hold it ("KONTORET"), for the journal it writes.
QString ThisPcName();
// "protokoll <PC>.csv".
QString JournalFileNameFor(const QString& pcName);

// Whether a file in the folder is one of its journals: the first releases' and every PC's, and the
// copies sync clients make of them ("protokoll KONTORET-DESKTOP-1.csv").
bool IsJournalName(const QString& fileName);

// One row with its CR LF; the cells are quoted where they hold ";", quotes or line breaks.
QByteArray JournalLine(const QStringList& cells);

// Takes turns with the other windows of the program on this PC writing the same journal: a lock
// file in this PC's own folder (never on a share, where it could hang or be synced to another PC).
// A lock left by a program that ended without giving it back is taken over at once.
class JournalLock {
public:
    // lockFolder: where the locks are, on this PC; archiveFolder: the folder its journal is in.
    JournalLock(const QString& lockFolder, const QString& archiveFolder);
    static QString PathFor(const QString& lockFolder, const QString& archiveFolder);
    // Waits up to waitMs for the lock. Returns the error, or empty once the lock is held.
    QString Take(int waitMs);

private:
    std::unique_ptr<QLockFile> lock_;
};

// Where this PC's rows for the folder go: its own journal, unless that holds another layout or
// encoding than the program writes (a spreadsheet saved it, an older program wrote it); then it is
// left as it is and the rows go to "protokoll <PC> (2).csv" (and so on) beside it. Reads no more
// than a journal's first row.
struct JournalChoice {
    QString path;
    QString passedOver; // the journal passed over, when one was; empty otherwise
};
JournalChoice ChooseJournal(const QString& folder, const QString& pcName);

// Adds the row at the end of the journal, in append mode, and syncs it. A new (or empty, or only a
// byte order mark) journal gets the header row first. A row cut short before (a crash, a failed
// write) is closed first, quote and line end, so it takes no later row with it. When
// checkTail is set (an earlier write of this row was reported failed, and may have got in all the
// same), the journal's end is looked through for the key, and the row is not written again when it
// is there. Never truncates nor rewrites. Returns the error, or empty.
QString AppendToJournal(const QString& journalPath, const QByteArray& line, const QString& key,
                        bool checkTail);

// The keys every row of the journal holds, to write a row kept aside only once.
QSet<QString> JournalKeys(const QString& journalPath);

} // namespace archive
