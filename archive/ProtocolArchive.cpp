#include "ProtocolArchive.h"

#include "DurableFile.h"
#include "Journal.h"
#include "JournalRow.h"
#include "ProtocolFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace archive {
namespace {

// A writer gives up on a name taken this many times over: something else is wrong then.
constexpr int MaxAttempts = 999;
// The protocols handed over are on their way into this PC's own store at the end: that is let
// finish, within reason.
constexpr int FinishAsideMs = 30000;

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// The disk side: the store of waiting rows, the PDFs and the journals. Keeping a row aside (Stash)
// touches this PC's store only, and never waits for a folder being written (Flush), which takes
// one pass at a time, whichever thread calls.
class ProtocolArchive::Core {
public:
    Core(const QString& store, QString pcName)
        : pending_(store), locks_(QDir(store).filePath(QStringLiteral("lås"))),
          pcName_(std::move(pcName)) {}

    KeepResult Stash(const PendingRow& row, const QString& pdfError) {
        KeepResult result;
        result.active = true;
        result.pdfFolder = row.pdfFolder;
        result.pdfError = pdfError;
        result.pendingStore = pending_.StorePath();
        result.journalPath = QDir(row.folder).filePath(JournalFileNameFor(pcName_));
        if (writeAhead) {
            result.pendingError = pending_.Put(row);
        }
        const std::lock_guard<std::mutex> hold(memory_);
        if (!writeAhead || !result.pendingError.isEmpty()) {
            unsaved_.append(row);
        }
        fresh_.insert(row.id);
        return result;
    }

    // Every waiting row, oldest first; the result tells of the one named own, when one is.
    KeepResult Flush(const QString& own, KeepResult result) {
        const std::lock_guard<std::mutex> hold(flush_);
        result.pendingStore = pending_.StorePath();
        PendingRows::Loaded loaded = pending_.Load();
        result.damagedRows = loaded.damagedKeeps;
        {
            const std::lock_guard<std::mutex> memory(memory_);
            for (const PendingRow& row : unsaved_) {
                if (!std::any_of(loaded.rows.cbegin(), loaded.rows.cend(),
                                 [&](const PendingRow& kept) { return kept.id == row.id; })) {
                    loaded.rows.append(row);
                }
            }
        }
        Pass pass;
        for (PendingRow& row : loaded.rows) {
            if (row.OwnedByAnother()) {
                continue; // another window of the program is keeping it, or will at its next print
            }
            const Outcome outcome = Process(row, pass);
            if (row.id == own) {
                result.pdfPath = outcome.pdfPath;
                if (result.pdfError.isEmpty()) {
                    result.pdfError = outcome.pdfError;
                }
                result.journalPath = outcome.journalPath;
                result.journalError = outcome.journalError;
                result.passedOverJournal = outcome.passedOver;
            }
        }
        return result;
    }

    QList<WaitingFolder> Waiting() {
        const PendingRows::Loaded loaded = pending_.Load();
        QList<WaitingFolder> waiting;
        const std::lock_guard<std::mutex> hold(memory_);
        QList<PendingRow> rows = loaded.rows;
        rows.append(unsaved_);
        QSet<QString> seen;
        for (const PendingRow& row : rows) {
            if (seen.contains(row.id)) {
                continue;
            }
            seen.insert(row.id);
            auto found = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingFolder& w) {
                return w.folder == row.folder;
            });
            if (found == waiting.end()) {
                const Failure failure = failures_.value(row.folder);
                waiting.append({row.folder, 0, failure.reason, failure.gone});
                found = waiting.end() - 1;
            }
            ++found->count;
        }
        return waiting;
    }

    // Rows waiting for a folder that has gone go to another one; the PDF keeps its name there.
    void Move(const QString& from, const QString& to) {
        for (PendingRow row : pending_.Load().rows) {
            if (row.folder != from || row.OwnedByAnother()) {
                continue;
            }
            row.folder = to;
            if (!row.pdfFolder.isEmpty()) {
                row.pdfFolder = QDir(to).filePath(QFileInfo(row.pdfFolder).fileName());
            }
            pending_.Put(row);
        }
        const std::lock_guard<std::mutex> hold(memory_);
        for (PendingRow& row : unsaved_) {
            if (row.folder == from) {
                row.folder = to;
                if (!row.pdfFolder.isEmpty()) {
                    row.pdfFolder = QDir(to).filePath(QFileInfo(row.pdfFolder).fileName());
                }
            }
        }
        failures_.remove(from);
    }

    std::atomic<bool> writeAhead = true;

private:
    struct Outcome {
        QString pdfPath;
        QString pdfError;
        QString journalPath;
        QString journalError;
        QString passedOver;
    };
    struct Failure {
        QString reason;
        bool gone = false;
    };

    // What one pass over the waiting rows learnt: the keys of the journals it read, and the
    // folders it could not reach (each is tried once a pass, so that many rows waiting for an
    // unreachable share cost one wait, not one each).
    struct Pass {
        QHash<QString, QSet<QString>> keys;
        QHash<QString, QString> unreachable;
    };

    void Fail(const PendingRow& row, Outcome& outcome, const QString& error, bool gone = false) {
        outcome.journalError = error;
        const std::lock_guard<std::mutex> hold(memory_);
        failures_.insert(row.folder, {error, gone});
    }

    Outcome Process(PendingRow& row, Pass& pass) {
        Outcome outcome;
        outcome.journalPath = QDir(row.folder).filePath(JournalFileNameFor(pcName_));
        if (pass.unreachable.contains(row.folder)) {
            outcome.journalError = pass.unreachable.value(row.folder);
            return outcome;
        }
        if (!QDir().mkpath(row.folder)) {
            Fail(row, outcome,
                 QStringLiteral("mappen %1 finns inte och kunde inte skapas")
                     .arg(Native(row.folder)),
                 true);
            pass.unreachable.insert(row.folder, outcome.journalError);
            return outcome;
        }
        JournalLock lock(locks_, row.folder);
        if (const QString error = lock.Take(JournalWaitMs); !error.isEmpty()) {
            Fail(row, outcome, error);
            pass.unreachable.insert(row.folder, error);
            return outcome;
        }
        bool inMemoryOnly = false;
        bool fresh = false;
        bool retry = false;
        {
            const std::lock_guard<std::mutex> hold(memory_);
            inMemoryOnly = std::any_of(unsaved_.cbegin(), unsaved_.cend(),
                                       [&](const PendingRow& kept) { return kept.id == row.id; });
            fresh = fresh_.contains(row.id);
            retry = retried_.contains(row.id);
        }
        if (!inMemoryOnly && !pending_.Contains(row.id)) {
            // Another window of the program on this PC took over a crashed one's row and kept it
            // while this one waited for the lock.
            return outcome;
        }
        row.owner = QCoreApplication::applicationPid();
        if (row.cells.size() == KeyColumn) {
            row.cells.append(row.id); // kept aside by a release that wrote no key
        }
        if (!row.pdf.isEmpty() && !KeepPdf(row, outcome)) {
            // The row waits with its PDF, and both are tried again.
            Fail(row, outcome,
                 QStringLiteral("PDF-kopian kunde inte sparas i %1 (%2), och raden väntar på den")
                     .arg(Native(row.pdfFolder), outcome.pdfError));
            return outcome;
        }

        const JournalChoice choice = ChooseJournal(row.folder, pcName_);
        outcome.journalPath = choice.path;
        // A row this run made itself and never tried to write is known not to be in the journal;
        // one found in the store may have been written just before a crash took the program.
        if (!fresh && !pass.keys.contains(choice.path)) {
            pass.keys.insert(choice.path, JournalKeys(choice.path));
        }
        if (fresh || !pass.keys[choice.path].contains(row.Key())) {
            const bool startsJournal = !QFileInfo::exists(choice.path);
            if (const QString error =
                    AppendToJournal(choice.path, JournalLine(row.cells), row.Key(), retry);
                !error.isEmpty()) {
                {
                    const std::lock_guard<std::mutex> hold(memory_);
                    retried_.insert(row.id); // it may have got in all the same
                }
                Fail(row, outcome, error);
                return outcome;
            }
            if (pass.keys.contains(choice.path)) {
                pass.keys[choice.path].insert(row.Key());
            }
            if (startsJournal) {
                outcome.passedOver = choice.passedOver;
            }
        }
        // Should it stay in the store all the same, it is looked for in the journal next time, and
        // found there.
        pending_.Remove(row.id);
        const std::lock_guard<std::mutex> hold(memory_);
        fresh_.remove(row.id);
        retried_.remove(row.id);
        unsaved_.removeIf([&](const PendingRow& kept) { return kept.id == row.id; });
        failures_.remove(row.folder);
        return outcome;
    }

    // Puts the row's PDF into place under the name its PDF cell gives, or the next free one.
    bool KeepPdf(PendingRow& row, Outcome& outcome) {
        const QDir folder(row.pdfFolder);
        const QString part = folder.filePath(QStringLiteral(".lackprov-%1.part").arg(row.id));
        const auto fail = [&](const QString& error) {
            QFile::remove(part);
            outcome.pdfError = error;
            return false;
        };
        if (!QDir().mkpath(row.pdfFolder)) {
            return fail(QStringLiteral("mappen kunde inte skapas"));
        }
        QFile::remove(part); // half-written when a crash came
        const QString named = folder.filePath(row.PdfName());
        if (QFileInfo::exists(named) && Contents(named) == row.pdf) {
            outcome.pdfPath = named; // renamed into place before a crash
            return true;
        }
        if (const QString error = WriteSynced(part, row.pdf); !error.isEmpty()) {
            return fail(error);
        }
        for (; row.attempt <= MaxAttempts; ++row.attempt) {
            // Names seen taken are passed over at the cost of a look, not of a synced store.
            while (row.attempt < MaxAttempts &&
                   QFileInfo::exists(folder.filePath(ProtocolFileName(row.pdfStem, row.attempt)))) {
                ++row.attempt;
            }
            const QString name = ProtocolFileName(row.pdfStem, row.attempt);
            if (name != row.PdfName()) {
                row.cells[PdfColumn] = name;
                Keep(row); // the name the PDF is about to get, before it gets it
            }
            const RenameResult renamed = RenameNoReplace(part, folder.filePath(name));
            if (renamed.outcome == RenameOutcome::Renamed) {
                outcome.pdfPath = folder.filePath(name);
                if (const QString error = SyncFolder(row.pdfFolder); !error.isEmpty()) {
                    outcome.pdfError = error;
                }
                return true;
            }
            if (renamed.outcome == RenameOutcome::Failed) {
                return fail(renamed.error);
            }
        }
        return fail(QStringLiteral("%1 namn är redan tagna").arg(MaxAttempts));
    }

    void Keep(const PendingRow& row) {
        if (writeAhead && pending_.Put(row).isEmpty()) {
            const std::lock_guard<std::mutex> hold(memory_);
            unsaved_.removeIf([&](const PendingRow& kept) { return kept.id == row.id; });
            return;
        }
        const std::lock_guard<std::mutex> hold(memory_);
        for (PendingRow& kept : unsaved_) {
            if (kept.id == row.id) {
                kept = row;
            }
        }
    }

    std::mutex flush_; // one pass over the folder at a time
    PendingRows pending_;
    const QString locks_;
    const QString pcName_;
    std::mutex memory_;         // guards what follows
    QSet<QString> fresh_;       // rows this run made and has not tried to write yet
    QSet<QString> retried_;     // rows whose write was reported failed: perhaps in the journal
    QList<PendingRow> unsaved_; // rows the store could not take: they live in memory only
    QHash<QString, Failure> failures_; // by folder: why its rows wait
};

// One thread that takes the archive's jobs in turn, and hands the results back to the thread
// that made the archive.
class ProtocolArchive::Worker : public std::enable_shared_from_this<Worker> {
public:
    explicit Worker(QObject* receiver) : receiver_(receiver) {}

    void Post(std::function<void()> job) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!thread_.joinable()) {
            thread_ = std::thread([self = shared_from_this()] { self->Run(); });
        }
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }

    void Deliver(std::function<void()> onReceiverThread) {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (receiver_ != nullptr) {
            QMetaObject::invokeMethod(receiver_, std::move(onReceiverThread), Qt::QueuedConnection);
        }
    }

    bool WaitUntilIdle(int ms) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms),
                                 [this] { return jobs_.empty() && !busy_; });
    }

    // Ends the thread once its jobs are done; a thread still busy past the bound is left to end
    // on its own, hands nothing back any more and takes no further job.
    void Stop(int ms) {
        const bool idle = WaitUntilIdle(ms);
        std::unique_lock<std::mutex> hold(mutex_);
        receiver_ = nullptr;
        stop_ = true;
        jobs_.clear();
        changed_.notify_all();
        if (!thread_.joinable()) {
            return;
        }
        hold.unlock();
        if (idle) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }

private:
    void Run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            changed_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            hold.unlock();
            job();
            hold.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
    QObject* receiver_;
};

struct ProtocolArchive::Prepared {
    bool active = false;
    PendingRow row;
    QString pdfError;
    QList<print::PageLine> page;
    print::PageGeometry geometry;
    print::PdfInfo info;
};

ProtocolArchive::ProtocolArchive(QSettings& settings, const QString& pendingStore,
                                 int finishAtExitMs, const QString& pcName)
    : settings_(settings), finishAtExitMs_(finishAtExitMs), pcName_(pcName),
      core_(std::make_shared<Core>(pendingStore, pcName)),
      aside_(std::make_shared<Worker>(&receiver_)), worker_(std::make_shared<Worker>(&receiver_)) {
    // Set up once here, before the PDFs are drawn on the store's thread.
    print::InstallFontSubstitutions();
}

ProtocolArchive::~ProtocolArchive() {
    // What is handed over goes aside on this PC first, however long that takes (it is this PC's
    // own disk); the folder gets a short while, and what it has not taken by then waits there.
    aside_->Stop(std::max(finishAtExitMs_, FinishAsideMs));
    worker_->Stop(finishAtExitMs_);
}

void ProtocolArchive::SetWriteAheadForTest(bool on) {
    core_->writeAhead = on;
}

ProtocolArchive::Prepared ProtocolArchive::Prepare(const PrintedProtocol& protocol) {
    Prepared prepared;
    if (!settings_.KeepCopies()) {
        return prepared;
    }
    prepared.active = true;
    PendingRow& row = prepared.row;
    row.id = PendingRows::NewId();
    row.owner = QCoreApplication::applicationPid();
    row.folder = settings_.Folder();
    row.pdfFolder = QDir(row.folder).filePath(QString::number(protocol.printedAt.date().year()));
    row.pdfStem = ProtocolFileStem(protocol.printedAt, protocol.fields.fastighet, pcName_);
    row.cells = JournalCells(protocol.fields, protocol.printedAt, protocol.paper,
                             ProtocolFileName(row.pdfStem, 1));
    row.cells.append(row.id);
    prepared.page = protocol.page;
    prepared.geometry = protocol.geometry;
    prepared.info = print::ProtocolPdfInfo(protocol.fields);
    return prepared;
}

void ProtocolArchive::Draw(Prepared& prepared) {
    PendingRow& row = prepared.row;
    row.pdf = print::ProtocolPdf(prepared.page, prepared.geometry, prepared.info);
    if (row.pdf.isEmpty()) {
        prepared.pdfError = QStringLiteral("sidan kunde inte ritas som PDF");
        row.pdfFolder.clear();
        row.cells[PdfColumn].clear();
    }
}

void ProtocolArchive::NoteFirstCopy(KeepResult& result) {
    if (!result.pdfPath.isEmpty() && !settings_.FirstCopyNoted()) {
        result.firstCopy = true;
        settings_.SetFirstCopyNoted();
    }
}

KeepResult ProtocolArchive::Keep(const PrintedProtocol& protocol) {
    Prepared prepared = Prepare(protocol);
    if (!prepared.active) {
        FlushPending();
        return {};
    }
    Draw(prepared);
    KeepResult result =
        core_->Flush(prepared.row.id, core_->Stash(prepared.row, prepared.pdfError));
    NoteFirstCopy(result);
    return result;
}

KeepResult ProtocolArchive::FlushPending() {
    return core_->Flush({}, {});
}

QList<WaitingFolder> ProtocolArchive::Waiting() {
    return core_->Waiting();
}

QString ProtocolArchive::FolderInUse() {
    return settings_.KeepCopies() ? settings_.Folder() : QString();
}

void ProtocolArchive::KeepInBackground(const PrintedProtocol& protocol, Done done) {
    Prepared prepared = Prepare(protocol);
    if (!prepared.active) {
        // Nothing to keep, so nothing to wait for; rows an earlier print left waiting still go.
        worker_->Post([core = core_] { core->Flush({}, {}); });
        done(KeepResult());
        return;
    }
    aside_->Post([this, core = core_, worker = worker_, prepared = std::move(prepared),
                  done = std::move(done)]() mutable {
        Draw(prepared);
        const KeepResult aside = core->Stash(prepared.row, prepared.pdfError);
        worker->Post([this, core, worker, id = prepared.row.id, aside, done = std::move(done)] {
            KeepResult result = core->Flush(id, aside);
            worker->Deliver([this, result, done]() mutable {
                NoteFirstCopy(result);
                done(result);
            });
        });
    });
}

void ProtocolArchive::FlushPendingInBackground(Done done) {
    worker_->Post([core = core_, worker = worker_, done = std::move(done)] {
        const KeepResult result = core->Flush({}, {});
        worker->Deliver([result, done] { done(result); });
    });
}

void ProtocolArchive::WaitingInBackground(std::function<void(const QList<WaitingFolder>&)> done) {
    aside_->Post([core = core_, worker = aside_, done = std::move(done)] {
        const QList<WaitingFolder> waiting = core->Waiting();
        worker->Deliver([waiting, done] { done(waiting); });
    });
}

void ProtocolArchive::MoveWaitingInBackground(const QString& from, const QString& to, Done done) {
    aside_->Post([core = core_, worker = worker_, from, to, done = std::move(done)] {
        core->Move(from, to);
        worker->Post([core, worker, done] {
            const KeepResult result = core->Flush({}, {});
            worker->Deliver([result, done] { done(result); });
        });
    });
}

bool ProtocolArchive::WaitUntilAside(int ms) {
    return aside_->WaitUntilIdle(ms);
}

bool ProtocolArchive::WaitUntilIdle(int ms) {
    QElapsedTimer waited;
    waited.start();
    return aside_->WaitUntilIdle(ms) &&
           worker_->WaitUntilIdle(static_cast<int>(std::max<qint64>(0, ms - waited.elapsed())));
}

} // namespace archive
