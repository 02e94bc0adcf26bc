#pragma once
// Keeps every printed protocol: the same page as a PDF in <folder>/<year>/, and a row in
// <folder>/protokoll.csv. Called after the page went to the printer; nothing here can stop a print.

#include "ArchiveSettings.h"
#include "PendingRows.h"
#include "ProtocolPage.h"
#include "ProtocolRendering.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace archive {

struct PrintedProtocol {
    QList<print::PageLine> page;
    print::ProtocolFields fields;
    QDateTime printedAt;
    print::PageGeometry geometry;
};

// What was kept of one protocol, for the operator's message.
struct KeepResult {
    bool active = false;    // copies are kept at all
    QString pdfPath;        // the PDF written; empty when none was
    QString pdfFolder;      // where it was to go
    QString pdfError;       // why it was not written
    QString journalPath;    //
    QString journalError;   // why the row is waiting instead of being in the journal
    QString pendingStore;   // where the waiting row is kept
    QString pendingError;   // why it could not be kept there either (then it lives in memory only)
    bool firstCopy = false; // the first copy for this user: say where copies go
};

class ProtocolArchive {
public:
    // pendingStore: where journal rows wait that could not be written yet.
    ProtocolArchive(QSettings& settings, const QString& pendingStore);

    ArchiveSettings& Settings() { return settings_; }

    KeepResult Keep(const PrintedProtocol& protocol);
    // Writes the rows left waiting by an earlier print or run.
    void FlushPending();

    // The fields of a journal row for the protocol, its PDF named pdfName.
    static QStringList RowFields(const PrintedProtocol& protocol, const QString& pdfName);

private:
    ArchiveSettings settings_;
    PendingRows pending_;
};

} // namespace archive
