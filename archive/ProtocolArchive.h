#pragma once
// Keeps every printed protocol: the same page as a PDF in <folder>/<year>/, and a row in
// <folder>/protokoll.csv. Called after the page went to the printer; nothing here can stop a print
// or make the window wait: the page is drawn as a PDF on the caller's thread, and everything that
// touches a disk happens on a thread of the archive's own.
//
// Each protocol is first kept aside on this PC, with its PDF (PendingRows, synced), on a thread that
// never touches the archive folder, so that a folder that is held or hangs cannot hold it up. Then,
// on a thread of the folder's own, its PDF is written and synced under a temporary name, renamed
// into place and the folder synced; then its row is added to this PC's journal and synced; only
// then does it leave the store. A PDF that could not be saved stays aside with its row and is
// tried again. A crash at any point leaves a protocol that the next start completes, and a row is
// never written twice: it carries a key, looked for in the journal before it is written again.

#include "ArchiveSettings.h"
#include "Journal.h"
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
    bool active = false;  // copies are kept at all
    QString pdfPath;      // the PDF written; empty when none was
    QString pdfFolder;    // where it was to go
    QString pdfError;     // why it was not written
    QString journalPath;  //
    QString journalError; // why the row is waiting instead of being in the journal
    QString pendingStore; // where the waiting row is kept
    QString pendingError; // why it could not be kept there either (then it lives in memory only)
    QString passedOverJournal; // a journal in another layout or encoding, passed over
    QStringList damagedRows;   // waiting rows that could not be read, kept under these names
    bool firstCopy = false;    // the first copy for this user: say where copies go
};

// Protocols waiting aside for one archive folder.
struct WaitingFolder {
    QString folder;
    int count = 0;
    QString reason;    // why the last try failed; empty when none failed yet in this run
    bool gone = false; // the folder is not there and could not be made
};

class ProtocolArchive {
public:
    // How long the end of the program waits for the archive folder; past that the protocols stay
    // aside (they are there already) and are kept at the next start.
    static constexpr int FinishAtExitMs = 2000;
    // How long a copy waits for another window of the program writing into the same journal.
    static constexpr int JournalWaitMs = 20000;

    // pendingStore: the folder on this PC where protocols wait that are not in the archive yet.
    // pcName: names this PC's journal.
    ProtocolArchive(QSettings& settings, const QString& pendingStore,
                    int finishAtExitMs = FinishAtExitMs, const QString& pcName = ThisPcName());
    // Finishes the copies handed over, for at most finishAtExitMs; a copy still held up then
    // stays aside, kept on disk, for the next start.
    ~ProtocolArchive();
    ProtocolArchive(const ProtocolArchive&) = delete;
    ProtocolArchive& operator=(const ProtocolArchive&) = delete;

    ArchiveSettings& Settings() { return settings_; }

    using Done = std::function<void(const KeepResult&)>;
    // Keeps the copy in the background: first aside on this PC (within moments, whatever the
    // folder does), then in the folder; done is called on the caller's thread when it is kept there
    // (or could not be), at once when copies are off.
    void KeepInBackground(const PrintedProtocol& protocol, Done done);
    // Writes the rows left waiting by an earlier print or run, in the background.
    void FlushPendingInBackground(Done done);
    // Waits until the copies handed over are kept, at most ms. True when they are.
    bool WaitUntilIdle(int ms);

    // The protocols waiting aside, by folder; done is called on the caller's thread. Reads only
    // this PC's store, never the archive folder.
    void WaitingInBackground(std::function<void(const QList<WaitingFolder>&)> done);
    // Sends the protocols waiting for one folder to another one (the first has gone), and tries
    // them there.
    void MoveWaitingInBackground(const QString& from, const QString& to, Done done);
    // Whether every protocol handed over is kept aside on this PC, within ms.
    bool WaitUntilAside(int ms);

    // The same, on the caller's thread.
    KeepResult Keep(const PrintedProtocol& protocol);
    KeepResult FlushPending();
    QList<WaitingFolder> Waiting();

    // Left out in a test only, to show that the crash test sees what it guards against: the PDF
    // and the row are written without keeping them aside first.
    void SetWriteAheadForTest(bool on);

    class Core;
    class Worker;

private:
    struct Prepared;
    Prepared Prepare(const PrintedProtocol& protocol);
    static void Draw(Prepared& prepared);
    void NoteFirstCopy(KeepResult& result);
    QString FolderInUse();

    ArchiveSettings settings_;
    int finishAtExitMs_;
    QString pcName_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<Worker> aside_;  // this PC's store only: never waits for the folder
    std::shared_ptr<Worker> worker_; // the archive folder
    QObject receiver_;               // delivers results on the thread that made the archive
};

} // namespace archive
