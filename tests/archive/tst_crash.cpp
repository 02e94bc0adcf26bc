// The archive against crashes and against a second writer: a child process keeps protocols and is
// killed (SIGKILL) at random moments, and after each kill a fresh start must leave every journal
// row naming a complete PDF, no row twice, every PDF with its row and nothing under a temporary
// name. And two processes keeping protocols into one folder at once lose and tear no row.

#include "ArchiveFaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

// Kills test what a crashed process leaves, which a disk's sync has no part in: on a memory file
// system where there is one, so that hundreds of kills take seconds.
QString ScratchTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable()
               ? QStringLiteral("/dev/shm/lackprov-crash-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/lackprov-crash-XXXXXX");
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesAndDoublesNothing_data() {
        QTest::addColumn<bool>("writeAhead");
        QTest::addColumn<int>("kills");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("as the program keeps them") << true << 200 << false;
        // The test must see what the write-ahead step guards against. On the disk, where the
        // syncs between the steps take their real time, a kill soon falls between them.
        QTest::newRow("without writing ahead, a PDF loses its row") << false << 150 << true;
    }

    void killedAtRandomMomentsLosesAndDoublesNothing() {
        QFETCH(bool, writeAhead);
        QFETCH(int, kills);
        QFETCH(bool, onDisk);
        QTemporaryDir dir(onDisk ? QDir::tempPath() + QStringLiteral("/lackprov-crash-XXXXXX")
                                 : ScratchTemplate());
        const QString folder = dir.filePath(QStringLiteral("Läckageprovning"));
        const QString store = dir.filePath(QStringLiteral("store"));
        QRandomGenerator random(20261213);
        QStringList faults;
        int killed = 0;
        for (; killed < kills && faults.isEmpty(); ++killed) {
            QProcess child;
            QStringList arguments{folder, store, QStringLiteral("1000"),
                                  QStringLiteral("Kv. Krasch %1").arg(killed),
                                  QStringLiteral("--pc=KRASCH")};
            if (!writeAhead) {
                arguments.append(QStringLiteral("--no-write-ahead"));
            }
            child.start(Keeper(), arguments);
            QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.errorString()));
            QThread::usleep(random.bounded(40000));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            Restart(folder, store);
            faults = Faults(folder, {store});
        }
        const qsizetype rows = AllRows(folder).size();
        qInfo("%d kills, %lld rows", killed, static_cast<long long>(rows));
        if (writeAhead) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            QVERIFY2(rows > 50, "the child kept too few protocols to tell anything");
        } else {
            QVERIFY2(!faults.isEmpty(), "the crash test saw nothing go wrong");
            // A PDF with no row, or its temporary file, left by a kill between the two steps.
            for (const QString& fault : faults) {
                QVERIFY2(fault.startsWith(QStringLiteral("PDF without its row")) ||
                             fault.endsWith(QStringLiteral(".part")),
                         qPrintable(fault));
            }
            qInfo("%s", qPrintable(faults.join('\n')));
        }
    }

    void twoWritersOnOneFolderTakeTurns_data() {
        QTest::addColumn<bool>("oneStore");
        QTest::addColumn<bool>("onePc");
        QTest::newRow("two PCs on a shared folder") << false << false;
        // Two windows of the program on one PC: each also finds the other's rows kept aside.
        QTest::newRow("two windows on one PC") << true << true;
        // Two writers of one journal that no lock keeps apart (two PCs of one name, a share that
        // ignores locks): appends still never land on each other.
        QTest::newRow("one journal, no lock between the writers") << false << true;
    }

    void twoWritersOnOneFolderTakeTurns() {
        QFETCH(bool, oneStore);
        QFETCH(bool, onePc);
        constexpr int Each = 200;
        QTemporaryDir dir(ScratchTemplate());
        const QString folder = dir.filePath(QStringLiteral("Läckageprovning"));
        QStringList stores;
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QString& name : {QStringLiteral("Kv. Ett"), QStringLiteral("Kv. Två")}) {
            stores.append(dir.filePath(oneStore ? QStringLiteral("store") : name));
            children.push_back(std::make_unique<QProcess>());
            children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Two PCs write a journal each; two windows on one PC share theirs.
            children.back()->start(Keeper(), {folder, stores.last(), QString::number(Each), name,
                                              onePc ? QStringLiteral("--pc=EN")
                                                    : QStringLiteral("--pc=") + name.mid(4)});
        }
        for (const auto& child : children) {
            QVERIFY(child->waitForFinished(240000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }
        const QStringList faults = Faults(folder, stores);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        const QList<QStringList> rows = AllRows(folder);
        QCOMPARE(rows.size(), 2 * Each);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("protokoll*.csv")}).size(), onePc ? 1 : 2);
        QSet<QString> remarks;
        for (const QStringList& row : rows) {
            remarks.insert(row.value(11));
        }
        QCOMPARE(remarks.size(), 2 * Each); // each protocol once
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TestCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
