#pragma once
// Reads the journal protokoll.csv back, for finding kept protocols again. Reads both layouts the
// journal has had: the first, whose values carry their units ("200 mm", "0,50 l/s") and whose
// measurement time has two spaces, and the later one, with bare numbers, a column for a message
// shown instead of a time and one for how the page was printed. The header row tells them apart,
// also when a header of the other layout starts further down the file. Never writes.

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
};

struct JournalEntries {
    std::vector<JournalEntry> entries; // in the order of the file, oldest first
    QString error;                     // why the journal could not be read; empty otherwise
};

// The journal's rows; a journal that does not exist yet is empty, not an error.
JournalEntries ReadJournalEntries(const QString& journalPath);
std::vector<JournalEntry> ParseJournal(const QByteArray& bytes);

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
