#pragma once
// The journal: one row per printed protocol in protokoll.csv, for a spreadsheet. UTF-8 with a byte
// order mark, ";" between fields, fields quoted where they must be, CR LF after each row, so that
// a Swedish spreadsheet program opens it as it is.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace archive {

inline const QString JournalFileName = QStringLiteral("protokoll.csv");

// The column titles, the first row of a new journal.
QStringList JournalHeader();

// One row, with its CR LF.
QByteArray JournalLine(const QStringList& fields);

// Adds the rows, each ending in CR LF, to the journal, starting it with the byte order mark and the
// header when it does not exist yet. The file is replaced whole: a row is in it entirely or not at
// all. Returns the error, or empty.
QString AppendToJournal(const QString& journalPath, const QByteArray& rows);

} // namespace archive
