// The archive on folders that behave as real ones do, each through real processes and files: a
// share that stops answering (a FUSE passthrough that holds every call while a flag file exists),
// with prints, the program's end and kills at random moments meanwhile; two PCs whose folders a
// sync client keeps alike; and a disk that reports a failed sync after the row got in.

#include "ArchiveFaults.h"
#include "JournalReader.h"
#include "KeptProtocolList.h"
#include "PrivateMounts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <sys/mount.h>

namespace {

// Whether the program has ended, within ms: also when it ended before (waitForFinished says false
// for a program whose end an earlier wait already saw).
bool Ended(QProcess& process, int ms) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

QString Script(const char* name) {
    return QStringLiteral(LACKPROV_TEST_SCRIPT_DIR "/") + QLatin1String(name);
}

// Debian's python3, which python3-fusepy installs into.
const QString Python = QStringLiteral("/usr/bin/python3");

// The remarks ("<name> nr <i>") of every row in the folder's journals.
QStringList Remarks(const QString& folder) {
    QStringList remarks;
    for (const QStringList& row : AllRows(folder)) {
        remarks.append(row.value(11));
    }
    return remarks;
}

// A folder shown at a mount point through FUSE, which stops answering while Hang(true).
class BlockingShare {
public:
    BlockingShare(const QString& shown, QString mountPoint, QString flag)
        : mountPoint_(std::move(mountPoint)), flag_(std::move(flag)) {
        QDir().mkpath(shown);
        QDir().mkpath(mountPoint_);
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start(Python, {Script("blocking_share.py"), shown, mountPoint_, flag_});
        for (int i = 0; i < 200 && !Mounted(); ++i) {
            QThread::msleep(50);
        }
    }
    ~BlockingShare() {
        Hang(false);
        if (umount2(QFile::encodeName(mountPoint_).constData(), 0) != 0) {
            umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
        }
        if (!daemon_.waitForFinished(10000)) {
            daemon_.kill();
            daemon_.waitForFinished(10000);
        }
    }

    bool Mounted() const {
        const QByteArray mounts = Contents(QStringLiteral("/proc/self/mounts"));
        return mounts.contains(" " + QFile::encodeName(mountPoint_) + " fuse");
    }

    void Hang(bool hang) {
        if (hang) {
            QFile(flag_).open(QIODevice::WriteOnly);
        } else {
            QFile::remove(flag_);
        }
    }

private:
    QString mountPoint_;
    QString flag_;
    QProcess daemon_;
};

// A share in a folder of its own, with the archive folder on it and this PC's store beside it.
struct ShareRig {
    ShareRig()
        : share(dir.filePath(QStringLiteral("server")), dir.filePath(QStringLiteral("mnt")),
                dir.filePath(QStringLiteral("flag"))),
          folder(dir.filePath(QStringLiteral("mnt/Läckageprovning"))),
          store(dir.filePath(QStringLiteral("store"))) {}
    QTemporaryDir dir;
    BlockingShare share;
    QString folder;
    QString store;
};

// Why a FUSE file system cannot be mounted here; empty when it can.
QString WhyNoFuse() {
    if (!private_mounts::Available()) {
        return QStringLiteral("mounting needs root");
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        return QStringLiteral("no /dev/fuse");
    }
    if (QProcess::execute(Python, {QStringLiteral("-c"), QStringLiteral("import fusepy")}) != 0) {
        return QStringLiteral("python3-fusepy is not installed");
    }
    return {};
}

// Reads the child's lines for up to ms (or until it ends), and adds each "aside <i>" to aside.
void ReadAside(QProcess& child, int ms, QSet<int>& aside) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("aside ")) {
                aside.insert(line.mid(6).toInt());
            }
        }
        const qint64 left = ms - waited.elapsed();
        if (left <= 0 || child.state() == QProcess::NotRunning) {
            return;
        }
        child.waitForReadyRead(static_cast<int>(left));
    }
}

} // namespace

class TestRealFolders : public QObject {
    Q_OBJECT
private slots:
    // The share stops answering; three prints, then the end of the program. Each print is kept
    // aside on this PC at once, the program ends, and the next start, with the share back, keeps
    // all three, once each.
    void printsWhileTheShareHangsGoAsideAndTheEndComes() {
        if (const QString why = WhyNoFuse(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        ShareRig rig;
        BlockingShare& share = rig.share;
        QVERIFY(share.Mounted());
        const QString& folder = rig.folder;
        const QString& store = rig.store;
        QVERIFY(QDir().mkpath(folder));

        share.Hang(true);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The leak check at the end of a sanitized program stops every thread first, and cannot
        // stop one waiting in the share: the program itself ends, the check would not.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.start(Keeper(), {folder, store, QStringLiteral("3"), QStringLiteral("Kv. Hängd"),
                               QStringLiteral("--background"), QStringLiteral("--pc=KONTORET")});
        QSet<int> aside;
        for (int i = 0; i < 30 && aside.size() < 3; ++i) {
            ReadAside(child, 1000, aside);
        }
        QCOMPARE(aside, (QSet<int>{0, 1, 2}));
        // The end: the share still hangs, and the program ends all the same.
        QVERIFY2(Ended(child, 30000), "the program did not end while the share hung");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QDir(store).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 3);

        share.Hang(false);
        Restart(folder, store, QStringLiteral("KONTORET"));
        const QStringList faults = Faults(folder, {store});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QStringList remarks = Remarks(folder);
        remarks.sort();
        QCOMPARE(remarks, (QStringList{"Kv. Hängd nr 0", "Kv. Hängd nr 1", "Kv. Hängd nr 2"}));
    }

    // Both lists read the journals on a thread of their own: one closed while the share hangs
    // goes at once, and the next, once the share answers, reads every journal.
    void listClosedWhileTheShareHangsDoesNotWait() {
        if (const QString why = WhyNoFuse(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        ShareRig rig;
        BlockingShare& share = rig.share;
        QVERIFY(share.Mounted());
        const QString& folder = rig.folder;
        const QString& store = rig.store;
        QProcess child;
        child.start(Keeper(), {folder, store, QStringLiteral("2"), QStringLiteral("Kv. Lista"),
                               QStringLiteral("--pc=KONTORET")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);

        share.Hang(true);
        auto* closed = new KeptProtocolLoader(folder, true, nullptr);
        QThread::msleep(200); // its thread is in the share by now
        delete closed;        // the list closes: nothing waits for the share
        share.Hang(false);
        KeptProtocolLoader loader(folder, true, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(loader.Done(), 30000);
        QCOMPARE(loader.Error(), QString());
        const KeptProtocolList::Contents contents = loader.TakeContents();
        QCOMPARE(contents.entries.size(), std::size_t{2});
        QCOMPARE(std::count(contents.pdfThere.cbegin(), contents.pdfThere.cend(), 1), 2);
    }

    // Hundreds of program runs killed at random moments, printing all the while, the share
    // answering in some and hanging in others: every print the program had kept aside is kept in
    // the end, none twice, every row with its whole PDF.
    void killedWhileTheShareHangsLosesAndDoublesNothing() {
        if (const QString why = WhyNoFuse(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
#if defined(__SANITIZE_ADDRESS__)
        constexpr int Rounds = 100; // each run starts several times slower under the sanitizers
#else
        constexpr int Rounds = 200;
#endif
        ShareRig rig;
        BlockingShare& share = rig.share;
        QVERIFY(share.Mounted());
        const QString& folder = rig.folder;
        const QString& store = rig.store;
        QRandomGenerator random(20261213);
        QStringList keptAside;
        int hung = 0;
        for (int round = 0; round < Rounds; ++round) {
            const bool hang = random.bounded(2) == 0;
            hung += hang ? 1 : 0;
            share.Hang(hang);
            const QString name = QStringLiteral("Kv. Runda %1").arg(round);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(Keeper(),
                        {folder, store, QStringLiteral("20"), name, QStringLiteral("--background"),
                         QStringLiteral("--pc=KONTORET")});
            QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.errorString()));
            QSet<int> aside;
            ReadAside(child, static_cast<int>(random.bounded(300)), aside);
            child.kill();
            if (!Ended(child, 10000)) {
                // A kill that lands while the kernel has already handed the call to the share
                // waits for its answer, as it would on a real share: the server comes back.
                share.Hang(false);
                QVERIFY2(Ended(child, 30000), "a killed program did not end");
            }
            ReadAside(child, 0, aside);
            for (const int i : aside) {
                keptAside.append(QStringLiteral("%1 nr %2").arg(name).arg(i));
            }
        }
        share.Hang(false);
        Restart(folder, store, QStringLiteral("KONTORET"));
        qInfo("%d rounds, %d of them with the share hanging, %lld prints kept aside", Rounds, hung,
              static_cast<long long>(keptAside.size()));
        const QStringList faults = Faults(folder, {store});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        const QStringList remarks = Remarks(folder);
        const QSet<QString> kept(remarks.cbegin(), remarks.cend());
        for (const QString& remark : keptAside) {
            QVERIFY2(kept.contains(remark), qPrintable(remark + " was lost"));
        }
        QVERIFY2(keptAside.size() > Rounds, "too few prints kept aside to tell anything");
    }

    // Two PCs, each with its own copy of a folder that a sync client keeps alike (as OneDrive or
    // Dropbox do), print 100 protocols each at once.
    void twoPcsOnASyncedFolderKeepEveryRowOnce() {
        if (QProcess::execute(Python, {QStringLiteral("-c"), QStringLiteral("pass")}) != 0) {
            QSKIP("no /usr/bin/python3");
        }
        constexpr int Each = 100;
        QTemporaryDir dir;
        const QStringList folders{dir.filePath(QStringLiteral("PC1/OneDrive/Läckageprovning")),
                                  dir.filePath(QStringLiteral("PC2/OneDrive/Läckageprovning"))};
        const QStringList stores{dir.filePath(QStringLiteral("PC1/store")),
                                 dir.filePath(QStringLiteral("PC2/store"))};
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(folder));
        }
        const QString stop = dir.filePath(QStringLiteral("stop"));
        QProcess sync;
        sync.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sync.start(Python, {Script("sync_client.py"), folders[0], folders[1], stop});
        std::vector<std::unique_ptr<QProcess>> pcs;
        for (int pc = 0; pc < 2; ++pc) {
            pcs.push_back(std::make_unique<QProcess>());
            pcs.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            pcs.back()->start(Keeper(), {folders[pc], stores[pc], QString::number(Each),
                                         QStringLiteral("Kv. PC%1").arg(pc + 1),
                                         QStringLiteral("--pc=PC%1").arg(pc + 1)});
        }
        for (const auto& pc : pcs) {
            QVERIFY(pc->waitForFinished(240000));
            QCOMPARE(pc->exitStatus(), QProcess::NormalExit);
            QCOMPARE(pc->exitCode(), 0);
        }
        QFile(stop).open(QIODevice::WriteOnly);
        QVERIFY(sync.waitForFinished(60000));
        QCOMPARE(sync.readAllStandardOutput().trimmed(), QByteArray("0")); // no conflict

        for (const QString& folder : folders) {
            QCOMPARE(QDir(folder).entryList({QStringLiteral("protokoll*.csv")}, QDir::Files),
                     (QStringList{"protokoll PC1.csv", "protokoll PC2.csv"}));
            QCOMPARE(FilesBelow(folder).filter(QStringLiteral("KONFLIKT")), QStringList());
            const QStringList faults = Faults(folder, stores);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            const QStringList remarks = Remarks(folder);
            QCOMPARE(remarks.size(), 2 * Each);
            QCOMPARE(QSet<QString>(remarks.cbegin(), remarks.cend()).size(), 2 * Each);
            // What both lists read.
            const archive::JournalEntries listed = archive::ReadAllJournals(folder);
            QCOMPARE(listed.error, QString());
            QCOMPARE(static_cast<int>(listed.entries.size()), 2 * Each);
        }
    }

    // Every third sync of the journal reports a failure after the row got in: the row is tried
    // again, found at the journal's end, and not written twice.
    void rowReportedFailedIsNotWrittenTwice() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Läckageprovning"));
        const QString store = dir.filePath(QStringLiteral("store"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LACKPROV_FSYNC_SHIM));
        environment.insert(QStringLiteral("LACKPROV_FAIL_FSYNC_MATCH"),
                           QStringLiteral("/protokoll"));
        environment.insert(QStringLiteral("LACKPROV_FAIL_FSYNC_EVERY"), QStringLiteral("3"));
        // The sanitizers' runtime must come first; the shim only adds to it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        child.setProcessEnvironment(environment);
        child.start(Keeper(), {folder, store, QStringLiteral("30"), QStringLiteral("Kv. Synk"),
                               QStringLiteral("--tolerate"), QStringLiteral("--pc=KONTORET")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        Restart(folder, store, QStringLiteral("KONTORET"));
        const QStringList faults = Faults(folder, {store});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        const QStringList remarks = Remarks(folder);
        QCOMPARE(remarks.size(), 30);
        QCOMPARE(QSet<QString>(remarks.cbegin(), remarks.cend()).size(), 30);
    }
};

int main(int argc, char** argv) {
    private_mounts::Enter(); // before any thread: the FUSE mounts are the test's own
    QGuiApplication app(argc, argv);
    TestRealFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realfolders.moc"
