#pragma once
// Reads the journals back, for finding kept protocols again: every journal of the folder (the
// first releases' protokoll.csv, each PC's own, and the copies a sync client made of them) as one
// list, each protocol once. Reads every layout a journal has had: the first, whose values carry
// their units ("200 mm", "0,50 l/s") and whose measurement time has two spaces, the later ones,
// with bare numbers, a column for a message shown instead of a time, one for how the page was
// printed and one for the protocol's key. The header row tells them apart, also when a header of
// another layout starts further down the file. UTF-8 with or without a byte order mark, and
// Windows-1252 (a spreadsheet's save), are read alike. Never writes.

#include <QByteArray>
#include <QString>

#include <vector>

namespace archive {

struct JournalEntry {
    QString printed;  // "2026-12-13 09:42"
    QString measTime; // "2010-03-07 09:45" (one space); empty when a message stood instead
    QString
        message; // what the window showed instead of a time, e.g. "Inget svar från instrumentet"
    QString fastighet;
    // Numbers as written, without their units: "200", "2,5", "0,50"; empty for a size not given.
    QString dia;
    QString sidA;
    QString sidB;
    QString langd;
    QString area;
    QString flode;
    QString flodesgrans;
    QString anm;
    QString utskrift; // how the page went out (later layout only)
    QString pdfFile;  // the PDF's name in its year's folder; empty when none was kept
    QString key;      // unique to the protocol (later layouts only)
};

struct JournalEntries {
    std::vector<JournalEntry> entries; // in the order of the file, oldest first
    QString error;                     // why the journal could not be read; empty otherwise
};

// The journal's rows; a journal that does not exist yet is empty, not an error.
JournalEntries ReadJournalEntries(const QString& journalPath);
std::vector<JournalEntry> ParseJournal(const QByteArray& bytes);
// The bytes in UTF-8: as they are when they are UTF-8, else read as Windows-1252.
QByteArray AsUtf8(const QByteArray& bytes);

// Every journal in the folder as one, each protocol once: a row found in two journals (a sync
// client's copy) counts once, by its key, or where it has none, by its whole text. In the order of
// the files' names, each oldest first. A folder that does not exist yet is empty, not an error.
JournalEntries ReadAllJournals(const QString& folder);

// Where the entry's PDF is kept: <folder>/<year it was printed>/<name>; empty when it has none.
QString PdfPathOf(const QString& archiveFolder, const JournalEntry& entry);

// A measurement as the window shows it (with units) or as the journal holds it (without).
struct MeasuredValues {
    QString measTime;
    QString dia;
    QString sidA;
    QString sidB;
    QString langd;
    QString area;
    QString flode;
    QString flodesgrans;
};

// The latest printed entry whose measurement time and values are this measurement's; nullptr when
// no protocol of it was kept.
const JournalEntry* LatestKeptCopy(const std::vector<JournalEntry>& entries,
                                   const MeasuredValues& measurement);

} // namespace archive
