#pragma once
// Journal rows kept aside on this PC, each with its PDF, before anything goes into the archive
// folder: one synced file per protocol in a folder of the program's own. A row leaves it only once
// it is in the journal, so a crash, a full disk, a journal open in a spreadsheet program or an
// unreachable network folder never lose a protocol; it is kept at the next print or start.

#include "Journal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace archive {

struct PendingRow {
    QString id;        // the file's name in the store; sorts in the order the rows were made
    QString folder;    // the archive folder: where the journal is
    QStringList cells; // the journal row: the PDF's name and the key in their columns
    QString pdfFolder; // where the PDF goes; empty when there is none
    QString pdfStem;   // its name without " (n).pdf"
    int attempt = 1;   // which of the names the last cell holds
    QByteArray pdf;    // the PDF document; empty when there is none
    qint64 owner = 0;  // the process that keeps it now; another window leaves it to that one

    QString PdfName() const { return cells.value(PdfColumn); }
    QString Key() const { return cells.value(KeyColumn); }
    // Whether a program other than this one is at work on the row.
    bool OwnedByAnother() const;
};

class PendingRows {
public:
    explicit PendingRows(QString storeFolder);

    QString StorePath() const { return folder_; }
    // A fresh id, later than every one made before in this run.
    static QString NewId();

    // Keeps the row (a new one or a changed one) and syncs it. Returns the error, or empty.
    QString Put(const PendingRow& row);
    QString Remove(const QString& id);
    // Whether the row is still kept here (another window of the program may have written it).
    bool Contains(const QString& id) const;

    struct Loaded {
        QList<PendingRow> rows;   // oldest first
        QStringList damagedKeeps; // files that could not be read, now under these names
    };
    // Every row kept aside. A file that cannot be read is never dropped: it is renamed to
    // "<name>.beskadigad" beside the others and named in the result. Files left half-written by a
    // crash (never a whole row) are removed.
    Loaded Load();

private:
    QString PathOf(const QString& id) const;

    QString folder_;
};

} // namespace archive
