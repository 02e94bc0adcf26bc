#pragma once
// Keeps every printed protocol: the same page as a PDF in <folder>/<year>/, and a row in
// <folder>/protokoll.csv. Called after the page went to the printer; nothing here can stop a print
// or make the window wait: the page is drawn as a PDF on the caller's thread, and everything that
// touches a disk happens on a thread of the archive's own.
//
// Each protocol is first kept aside on this PC, with its PDF (PendingRows, synced); then, holding
// the journal's lock, its PDF is written and synced under a temporary name, renamed into place
// and the folder synced; then its row is added to the journal and synced; only then does it leave
// the store. A crash at any point leaves a protocol that the next start completes, and a row kept
// aside is never written twice: the journal is looked through for it first.

#include "ArchiveSettings.h"
#include "PendingRows.h"
#include "ProtocolPage.h"
#include "ProtocolRendering.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace archive {

struct PrintedProtocol {
    QList<print::PageLine> page;
    print::ProtocolFields fields;
    QDateTime printedAt;
    print::PageGeometry geometry;
    QString paper; // what became of the paper, for the journal ("utskrivet på ...")
};

// What was kept of one protocol, for the operator's message.
struct KeepResult {
    bool active = false;     // copies are kept at all
    QString pdfPath;         // the PDF written; empty when none was
    QString pdfFolder;       // where it was to go
    QString pdfError;        // why it was not written
    QString journalPath;     //
    QString journalError;    // why the row is waiting instead of being in the journal
    QString pendingStore;    // where the waiting row is kept
    QString pendingError;    // why it could not be kept there either (then it lives in memory only)
    QString notUtf8Journal;  // a journal in another encoding, passed over for journalPath
    QStringList damagedRows; // waiting rows that could not be read, kept under these names
    bool firstCopy = false;  // the first copy for this user: say where copies go
};

class ProtocolArchive {
public:
    // How long the end of the program waits for a copy being kept; past that it stays aside.
    static constexpr int FinishAtExitMs = 10000;
    // How long a copy waits for another program writing into the same journal.
    static constexpr int JournalWaitMs = 20000;

    // pendingStore: the folder where protocols wait that are not in the archive yet.
    ProtocolArchive(QSettings& settings, const QString& pendingStore,
                    int finishAtExitMs = FinishAtExitMs);
    // Finishes the copies handed over, for at most finishAtExitMs; a copy still held up then
    // stays aside, kept on disk, for the next start.
    ~ProtocolArchive();
    ProtocolArchive(const ProtocolArchive&) = delete;
    ProtocolArchive& operator=(const ProtocolArchive&) = delete;

    ArchiveSettings& Settings() { return settings_; }

    using Done = std::function<void(const KeepResult&)>;
    // Draws the PDF now and keeps the copy in the background; done is called on the caller's
    // thread when it is kept (or could not be), at once when copies are off.
    void KeepInBackground(const PrintedProtocol& protocol, Done done);
    // Writes the rows left waiting by an earlier print or run, in the background.
    void FlushPendingInBackground(Done done);
    // Waits until the copies handed over are kept, at most ms. True when they are.
    bool WaitUntilIdle(int ms);

    // The same, on the caller's thread.
    KeepResult Keep(const PrintedProtocol& protocol);
    KeepResult FlushPending();

    // Left out in a test only, to show that the crash test sees what it guards against: the PDF
    // and the row are written without keeping them aside first.
    void SetWriteAheadForTest(bool on);

    class Core;
    class Worker;

private:
    struct Prepared;
    Prepared Prepare(const PrintedProtocol& protocol);
    void NoteFirstCopy(KeepResult& result);
    QString FolderInUse();

    ArchiveSettings settings_;
    int finishAtExitMs_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<Worker> worker_;
    QObject receiver_; // delivers results on the thread that made the archive
};

} // namespace archive
