// The archive against crashes and against a second writer: a child process keeps protocols and is
// killed (SIGKILL) at random moments, and after each kill a fresh start must leave every journal
// row naming a complete PDF, no row twice, every PDF with its row and nothing under a temporary
// name. And two processes keeping protocols into one folder at once lose and tear no row.

#include "ArchiveRig.h"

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

QString Keeper() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/archive_keeper");
}

bool Complete(const QByteArray& pdf) {
    return pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF");
}

// Every row of every journal in the folder, without their headers.
QList<QStringList> AllRows(const QString& folder) {
    QList<QStringList> rows;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("protokoll*.csv")}, QDir::Files, QDir::Name)) {
        rows += ReadCsv(Contents(folder + QLatin1Char('/') + name)).mid(1);
    }
    return rows;
}

// What is wrong with the folder and the store, each fault once; empty when all is well.
QStringList Faults(const QString& folder, const QStringList& stores) {
    QSet<QString> faults;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("protokoll*.csv")}, QDir::Files)) {
        const QByteArray journal = Contents(folder + QLatin1Char('/') + name);
        if (!journal.isEmpty() && !journal.endsWith("\r\n")) {
            faults.insert(QStringLiteral("journal ends inside a row: ") + name);
        }
    }
    QSet<QString> named;
    QSet<QString> keys;
    for (const QStringList& row : AllRows(folder)) {
        if (row.size() != 15) {
            faults.insert(QStringLiteral("torn row: ") + row.join(';'));
            continue;
        }
        const QString name = row.value(13);
        if (named.contains(name) || keys.contains(row.value(14))) {
            faults.insert(QStringLiteral("row twice: ") + name);
        }
        named.insert(name);
        keys.insert(row.value(14));
        if (!Complete(Contents(folder + QStringLiteral("/2026/") + name))) {
            faults.insert(QStringLiteral("row without a complete PDF: ") + name);
        }
    }
    for (const QString& file : FilesBelow(folder)) {
        if (file.startsWith(QStringLiteral("protokoll")) && file.endsWith(QStringLiteral(".csv"))) {
            continue;
        }
        const QString name = file.mid(QStringLiteral("2026/").size());
        if (!file.startsWith(QStringLiteral("2026/")) || !name.endsWith(QStringLiteral(".pdf"))) {
            faults.insert(QStringLiteral("left behind: ") + file);
        } else if (!named.contains(name)) {
            faults.insert(QStringLiteral("PDF without its row: ") + name);
        }
    }
    for (const QString& store : stores) {
        for (const QString& file : FilesBelow(store)) {
            if (file.startsWith(QStringLiteral("lås/"))) {
                continue; // a killed window's turn at its journal: the next takes it over
            }
            faults.insert(QStringLiteral("left in the store: ") + file);
        }
    }
    return faults.values();
}

// As the program at its start: the rows kept aside are written.
void Restart(const QString& folder, const QString& store) {
    QSettings settings(store + QStringLiteral(".ini"), QSettings::IniFormat);
    archive::ProtocolArchive archive(settings, store, archive::ProtocolArchive::FinishAtExitMs,
                                     QStringLiteral("KRASCH"));
    archive.Settings().SetFolder(folder);
    archive.FlushPending();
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
        QTest::newRow("two PCs on a shared folder") << false;
        // Two windows of the program on one PC: each also finds the other's rows kept aside.
        QTest::newRow("two windows on one PC") << true;
    }

    void twoWritersOnOneFolderTakeTurns() {
        QFETCH(bool, oneStore);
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
                                              oneStore ? QStringLiteral("--pc=EN")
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
        QCOMPARE(QDir(folder).entryList({QStringLiteral("protokoll*.csv")}).size(),
                 oneStore ? 1 : 2);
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
