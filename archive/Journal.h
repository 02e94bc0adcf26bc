#pragma once
// The journal file protokoll.csv: one row per printed protocol, for a spreadsheet. UTF-8 with a
// byte order mark, ";" between fields, fields quoted where they must be, CR LF after each row.
// Rows are only ever added at the end, by one writer at a time (JournalLock), and synced: the
// file is never read whole nor rewritten while printing, so a print costs the same with ten rows
// or a hundred thousand, and a synced folder uploads only what changed.

#include <QByteArray>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace archive {

inline const QString JournalFileName = QStringLiteral("protokoll.csv");

// The column titles, the first row of every journal, in order; the last column holds the kept
// PDF's name, which is the row's key.
QStringList JournalHeader();

// One row with its CR LF; the cells are quoted where they hold ";", quotes or line breaks.
QByteArray JournalLine(const QStringList& cells);

// Takes turns with the other copies of the program writing into the same folder, on this PC or
// another one on a shared folder: a lock file beside the journal. A lock left by a program that
// ended without giving it back is taken over (at once from this PC, after StaleAfterMs from
// another one).
class JournalLock {
public:
    static constexpr int StaleAfterMs = 30000;

    explicit JournalLock(const QString& folder);
    // The lock file of the journal in this folder.
    static QString PathIn(const QString& folder);
    // Waits up to waitMs for the lock. Returns the error, or empty once the lock is held.
    QString Take(int waitMs);
    void Release();

private:
    std::unique_ptr<QLockFile> lock_;
};

// Where rows of this folder go: protokoll.csv, unless a spreadsheet saved that in another encoding
// than UTF-8; then it is left as it is and the rows go to "protokoll (2).csv" (and so on) beside it.
struct JournalChoice {
    QString path;
    QString notUtf8; // the journal passed over, when one was; empty otherwise
};
JournalChoice ChooseJournal(const QString& folder);

// Adds the rows at the end of the journal, starting a new journal with the byte order mark and the
// header row, and syncs it. A row cut short by a crash before is ended first, so the new rows
// start on a line of their own. On failure the journal is left as it was. Returns the error.
QString AppendToJournal(const QString& journalPath, const QByteArray& rows);

// What the journal holds already, to write a row kept aside only once: every row's text (without
// its CR LF) and every PDF name in its last column.
struct JournalContents {
    QSet<QByteArray> lines;
    QSet<QString> pdfNames;
    bool Holds(const QByteArray& line, const QString& pdfName) const;
    // A row just added to the journal.
    void Add(const QByteArray& line, const QString& pdfName);
};
JournalContents ReadJournal(const QString& journalPath);

} // namespace archive
