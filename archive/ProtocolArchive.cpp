#include "ProtocolArchive.h"

#include "DurableFile.h"
#include "Journal.h"
#include "JournalRow.h"
#include "ProtocolFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace archive {
namespace {

// A writer gives up on a name taken this many times over: something else is wrong then.
constexpr int MaxAttempts = 999;
// Long enough for an empty lock file of a killed program to be taken over (TakeLock), short
// enough not to hold the start's background work behind another program's copy.
constexpr int StaleLockWaitMs = 2000;

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// The disk side: the store of waiting rows, the PDFs and the journals. One protocol at a time,
// whichever thread calls.
class ProtocolArchive::Core {
public:
    explicit Core(const QString& store) : pending_(store) {}

    KeepResult Store(PendingRow row, const QString& pdfError) {
        const std::lock_guard<std::mutex> hold(mutex_);
        KeepResult result;
        result.active = true;
        result.pdfFolder = row.pdfFolder;
        result.pdfError = pdfError;
        result.pendingStore = pending_.StorePath();
        row.id = PendingRows::NewId();
        row.owner = QCoreApplication::applicationPid();
        if (writeAhead) {
            result.pendingError = pending_.Put(row);
        }
        if (!writeAhead || !result.pendingError.isEmpty()) {
            unsaved_.append(row);
        }
        fresh_.insert(row.id);
        const Outcome own = FlushLocked(result, row.id);
        result.pdfPath = own.pdfPath;
        if (result.pdfError.isEmpty()) {
            result.pdfError = own.pdfError;
        }
        result.journalPath = own.journalPath;
        result.journalError = own.journalError;
        result.notUtf8Journal = own.notUtf8;
        if (result.journalPath.isEmpty()) {
            result.journalPath = QDir(row.folder).filePath(JournalFileName);
        }
        return result;
    }

    KeepResult Flush(const QString& folder) {
        const std::lock_guard<std::mutex> hold(mutex_);
        KeepResult result;
        result.pendingStore = pending_.StorePath();
        FlushLocked(result, QString());
        // A lock this PC's program left when it was ended in the middle of a copy goes now, not
        // at the next print.
        if (!folder.isEmpty() && QFileInfo::exists(JournalLock::PathIn(folder))) {
            JournalLock(folder).Take(StaleLockWaitMs);
        }
        return result;
    }

    bool writeAhead = true;

private:
    struct Outcome {
        QString pdfPath;
        QString pdfError;
        QString journalPath;
        QString journalError;
        QString notUtf8;
    };

    // Every waiting row, oldest first; returns what became of the one named own.
    Outcome FlushLocked(KeepResult& result, const QString& own) {
        PendingRows::Loaded loaded = pending_.Load();
        result.damagedRows = loaded.damagedKeeps;
        for (const PendingRow& row : unsaved_) {
            loaded.rows.append(row);
        }
        Pass pass;
        Outcome ownOutcome;
        for (PendingRow& row : loaded.rows) {
            if (row.OwnedByAnother()) {
                continue; // another window of the program is keeping it, or will at its next print
            }
            const Outcome outcome = Process(row, pass);
            if (row.id == own) {
                ownOutcome = outcome;
            }
        }
        return ownOutcome;
    }

    // What one pass over the waiting rows learnt: the journals it read, and the folders it could
    // not reach (each is tried once a pass, so that many rows waiting for an unreachable share
    // cost one wait, not one each).
    struct Pass {
        QHash<QString, JournalContents> journals;
        QHash<QString, QString> unreachable;
    };

    Outcome Process(PendingRow& row, Pass& pass) {
        Outcome outcome;
        outcome.journalPath = QDir(row.folder).filePath(JournalFileName);
        if (pass.unreachable.contains(row.folder)) {
            outcome.journalError = pass.unreachable.value(row.folder);
            return outcome;
        }
        if (!QDir().mkpath(row.folder)) {
            outcome.journalError =
                QStringLiteral("mappen %1 kunde inte skapas").arg(Native(row.folder));
            pass.unreachable.insert(row.folder, outcome.journalError);
            return outcome;
        }
        JournalLock lock(row.folder);
        if (const QString error = lock.Take(JournalWaitMs); !error.isEmpty()) {
            outcome.journalError = error;
            pass.unreachable.insert(row.folder, error);
            return outcome;
        }
        const bool inMemoryOnly =
            std::any_of(unsaved_.cbegin(), unsaved_.cend(),
                        [&](const PendingRow& kept) { return kept.id == row.id; });
        if (!inMemoryOnly && !pending_.Contains(row.id)) {
            // Another window of the program on this PC took over a crashed one's row and kept it
            // while this one waited for the lock.
            return outcome;
        }
        row.owner = QCoreApplication::applicationPid();
        if (!row.pdf.isEmpty()) {
            KeepPdf(row, outcome);
        }

        const JournalChoice choice = ChooseJournal(row.folder);
        outcome.journalPath = choice.path;
        const QByteArray line = JournalLine(row.cells);
        // A row this run made itself is known not to be in the journal; one found in the store may
        // have been written just before a crash took the program.
        const bool mayBeThere = !fresh_.contains(row.id);
        if (mayBeThere && !pass.journals.contains(choice.path)) {
            pass.journals.insert(choice.path, ReadJournal(choice.path));
        }
        if (!mayBeThere || !pass.journals[choice.path].Holds(line, row.PdfName())) {
            const bool startsJournal = !QFileInfo::exists(choice.path);
            if (const QString error = AppendToJournal(choice.path, line); !error.isEmpty()) {
                outcome.journalError = error;
                return outcome;
            }
            if (pass.journals.contains(choice.path)) {
                pass.journals[choice.path].Add(line, row.PdfName());
            }
            if (startsJournal) {
                outcome.notUtf8 = choice.notUtf8;
            }
        }
        // Should it stay in the store all the same, it is looked for in the journal next time, and
        // found there.
        pending_.Remove(row.id);
        fresh_.remove(row.id);
        unsaved_.removeIf([&](const PendingRow& kept) { return kept.id == row.id; });
        return outcome;
    }

    // Puts the row's PDF into place under the name its last cell gives, or the next free one.
    void KeepPdf(PendingRow& row, Outcome& outcome) {
        const QDir folder(row.pdfFolder);
        const QString part = folder.filePath(QStringLiteral(".lackprov-%1.part").arg(row.id));
        const auto fail = [&](const QString& error) {
            QFile::remove(part);
            outcome.pdfError = error;
            // The row goes without its PDF, and says so in the store first: a crash must not
            // bring back a name that no file holds.
            row.pdf.clear();
            row.cells.last().clear();
            Keep(row);
        };
        if (!QDir().mkpath(row.pdfFolder)) {
            fail(QStringLiteral("mappen kunde inte skapas"));
            return;
        }
        QFile::remove(part); // half-written when a crash came
        const QString named = folder.filePath(row.PdfName());
        if (QFileInfo::exists(named) && Contents(named) == row.pdf) {
            outcome.pdfPath = named; // renamed into place before a crash
            return;
        }
        if (const QString error = WriteSynced(part, row.pdf); !error.isEmpty()) {
            fail(error);
            return;
        }
        for (; row.attempt <= MaxAttempts; ++row.attempt) {
            // Names seen taken are passed over at the cost of a look, not of a synced store.
            while (row.attempt < MaxAttempts &&
                   QFileInfo::exists(folder.filePath(ProtocolFileName(row.pdfStem, row.attempt)))) {
                ++row.attempt;
            }
            const QString name = ProtocolFileName(row.pdfStem, row.attempt);
            if (name != row.PdfName()) {
                row.cells.last() = name;
                Keep(row); // the name the PDF is about to get, before it gets it
            }
            const RenameResult renamed = RenameNoReplace(part, folder.filePath(name));
            if (renamed.outcome == RenameOutcome::Renamed) {
                outcome.pdfPath = folder.filePath(name);
                if (const QString error = SyncFolder(row.pdfFolder); !error.isEmpty()) {
                    outcome.pdfError = error;
                }
                return;
            }
            if (renamed.outcome == RenameOutcome::Failed) {
                fail(renamed.error);
                return;
            }
        }
        fail(QStringLiteral("%1 namn är redan tagna").arg(MaxAttempts));
    }

    void Keep(const PendingRow& row) {
        if (writeAhead && pending_.Put(row).isEmpty()) {
            unsaved_.removeIf([&](const PendingRow& kept) { return kept.id == row.id; });
            return;
        }
        for (PendingRow& kept : unsaved_) {
            if (kept.id == row.id) {
                kept = row;
            }
        }
    }

    std::mutex mutex_;
    PendingRows pending_;
    QSet<QString> fresh_;       // rows this run made and has not written to any journal yet
    QList<PendingRow> unsaved_; // rows the store could not take: they live in memory only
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
    // on its own, and hands nothing back any more.
    void Stop(int ms) {
        const bool idle = WaitUntilIdle(ms);
        std::unique_lock<std::mutex> hold(mutex_);
        receiver_ = nullptr;
        stop_ = true;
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
};

ProtocolArchive::ProtocolArchive(QSettings& settings, const QString& pendingStore,
                                 int finishAtExitMs)
    : settings_(settings), finishAtExitMs_(finishAtExitMs),
      core_(std::make_shared<Core>(pendingStore)), worker_(std::make_shared<Worker>(&receiver_)) {}

ProtocolArchive::~ProtocolArchive() {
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
    row.folder = settings_.Folder();
    row.pdfFolder = QDir(row.folder).filePath(QString::number(protocol.printedAt.date().year()));
    row.pdfStem = ProtocolFileStem(protocol.printedAt, protocol.fields.fastighet);
    row.pdf = print::ProtocolPdf(protocol.page, protocol.geometry,
                                 print::ProtocolPdfInfo(protocol.fields));
    if (row.pdf.isEmpty()) {
        prepared.pdfError = QStringLiteral("sidan kunde inte ritas som PDF");
        row.pdfFolder.clear();
    }
    row.cells = JournalCells(protocol.fields, protocol.printedAt, protocol.paper,
                             row.pdf.isEmpty() ? QString() : ProtocolFileName(row.pdfStem, 1));
    return prepared;
}

void ProtocolArchive::NoteFirstCopy(KeepResult& result) {
    if (!result.pdfPath.isEmpty() && !settings_.FirstCopyNoted()) {
        result.firstCopy = true;
        settings_.SetFirstCopyNoted();
    }
}

KeepResult ProtocolArchive::Keep(const PrintedProtocol& protocol) {
    const Prepared prepared = Prepare(protocol);
    if (!prepared.active) {
        FlushPending();
        return {};
    }
    KeepResult result = core_->Store(prepared.row, prepared.pdfError);
    NoteFirstCopy(result);
    return result;
}

KeepResult ProtocolArchive::FlushPending() {
    return core_->Flush(FolderInUse());
}

QString ProtocolArchive::FolderInUse() {
    return settings_.KeepCopies() ? settings_.Folder() : QString();
}

void ProtocolArchive::KeepInBackground(const PrintedProtocol& protocol, Done done) {
    Prepared prepared = Prepare(protocol);
    if (!prepared.active) {
        // Nothing to keep, so nothing to wait for; rows an earlier print left waiting still go.
        worker_->Post([core = core_] { core->Flush({}); });
        done(KeepResult());
        return;
    }
    worker_->Post([this, core = core_, worker = worker_, prepared = std::move(prepared),
                   done = std::move(done)] {
        KeepResult result = core->Store(prepared.row, prepared.pdfError);
        worker->Deliver([this, result, done]() mutable {
            NoteFirstCopy(result);
            done(result);
        });
    });
}

void ProtocolArchive::FlushPendingInBackground(Done done) {
    worker_->Post([core = core_, worker = worker_, folder = FolderInUse(), done = std::move(done)] {
        const KeepResult result = core->Flush(folder);
        worker->Deliver([result, done] { done(result); });
    });
}

bool ProtocolArchive::WaitUntilIdle(int ms) {
    return worker_->WaitUntilIdle(ms);
}

} // namespace archive
