// The archive on its own: the names of the PDF copies, the journal as a spreadsheet reads it, the
// settings with their machine-wide defaults, and what a full, read-only or missing folder leaves.

#include "ArchiveRig.h"
#include "PrivateMounts.h"
#include "ProtocolFileName.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <functional>

namespace {

const QDateTime PrintedAt(QDate(2026, 12, 13), QTime(9, 42, 7));

print::ProtocolFields Fields(const QString& fastighet, const QString& anm = QString()) {
    return {fastighet,
            QStringLiteral("2026-12-12  14:05"),
            QStringLiteral("200 mm"),
            QString(),
            QString(),
            QStringLiteral(" 2,5 m"),
            QStringLiteral("12,34 m2"),
            QStringLiteral("2,5 l/s"),
            QStringLiteral("0,50 l/s"),
            anm};
}

archive::PrintedProtocol Protocol(const print::ProtocolFields& fields,
                                  const QDateTime& printedAt = PrintedAt) {
    return {print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
            print::DefaultPageGeometry()};
}

QString Stem(const QString& designation) {
    return archive::ProtocolFileStem(PrintedAt, designation);
}

using Breakage = std::function<QString(ArchiveRig&)>; // empty text, or why it could not be set up

} // namespace

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void sameMinuteNeverOverwrites();
    void journalRowsReadBack_data();
    void journalRowsReadBack();
    void settingsFallBackOnTheMachineWideDefault_data();
    void settingsFallBackOnTheMachineWideDefault();
    void offKeepsNothing();
    void faultKeepsTheRowForLater_data();
    void faultKeepsTheRowForLater();
};

void TestArchive::fileNames_data() {
    QTest::addColumn<QString>("designation");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain with Swedish letters") << "Stockholm Söder 1:23"
                                                << "2026-12-13 0942 Stockholm Söder 1-23";
    QTest::newRow("slashes and the rest Windows refuses") << R"(Kv. A/B\C <1>|"2"?*)"
                                                          << "2026-12-13 0942 Kv. A-B-C -1---2---";
    QTest::newRow("reserved device name stays, behind the date") << "CON"
                                                                 << "2026-12-13 0942 CON";
    QTest::newRow("two lines: the first") << "Kv. Eken 4\r\nByggnad B"
                                          << "2026-12-13 0942 Kv. Eken 4";
    QTest::newRow("empty first line: the first with text") << "\n  \nÄngen 2"
                                                           << "2026-12-13 0942 Ängen 2";
    QTest::newRow("only spaces") << "     "
                                 << "2026-12-13 0942 utan fastighetsbeteckning";
    QTest::newRow("empty") << ""
                           << "2026-12-13 0942 utan fastighetsbeteckning";
    QTest::newRow("tabs and control characters")
        << QStringLiteral("Ek\tgården\x01 7") << "2026-12-13 0942 Ek gården 7";
    QTest::newRow("trailing dots and spaces") << "Tallen 3. . "
                                              << "2026-12-13 0942 Tallen 3";
    QTest::newRow("only dots") << "..."
                               << "2026-12-13 0942 utan fastighetsbeteckning";
    // 16 bytes of date, then 104 of the designation: 52 two-byte letters.
    QTest::newRow("300 characters")
        << QString(300, QChar(0xE5)) << "2026-12-13 0942 " + QString(52, QChar(0xE5));
    QTest::newRow("cut before a space, never leaving it at the end")
        << QString(103, QLatin1Char('a')) + " b"
        << "2026-12-13 0942 " + QString(103, 'a');
    QTest::newRow("cut never splits a character outside the BMP")
        << QString(103, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F525")
        << "2026-12-13 0942 " + QString(103, 'a');
}

void TestArchive::fileNames() {
    QFETCH(QString, designation);
    QFETCH(QString, name);
    const QString stem = Stem(designation);
    QCOMPARE(stem, name);
    QVERIFY(stem.toUtf8().size() <= archive::MaxStemBytes);

    // The name really makes a file, under every suffix the archive may add.
    QTemporaryDir dir;
    for (int attempt : {1, 2, 1000}) {
        QFile file(dir.filePath(archive::ProtocolFileName(stem, attempt)));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        QVERIFY(QFileInfo(file).fileName().toUtf8().size() <= 255);
    }
}

void TestArchive::sameMinuteNeverOverwrites() {
    ArchiveRig rig;
    const QString year = rig.Folder() + QStringLiteral("/2026/");
    const QString base = Stem(QStringLiteral("Kv. Eken 4"));
    QDir().mkpath(year);
    // A file of that name made by someone else in the meantime is kept too.
    QFile other(year + base + QStringLiteral(" (2).pdf"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();

    const auto first = rig.archive->Keep(Protocol(Fields(QStringLiteral("Kv. Eken 4"))));
    const auto second =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Kv. Eken 4")), PrintedAt.addSecs(40)));
    QCOMPARE(first.pdfPath, year + base + QStringLiteral(".pdf"));
    QCOMPARE(second.pdfPath, year + base + QStringLiteral(" (3).pdf"));
    QCOMPARE(Contents(year + base + QStringLiteral(" (2).pdf")), QByteArray("someone else's"));
    QVERIFY(Contents(first.pdfPath).startsWith("%PDF-"));
    QVERIFY(Contents(second.pdfPath).trimmed().endsWith("%%EOF"));
    QCOMPARE(FilesBelow(rig.Folder()),
             (QStringList{"2026/" + base + " (2).pdf", "2026/" + base + " (3).pdf",
                          "2026/" + base + ".pdf", "protokoll.csv"}));
    const QList<QStringList> rows = ReadCsv(Contents(rig.Journal()));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].last(), base + QStringLiteral(".pdf"));
    QCOMPARE(rows[2].last(), base + QStringLiteral(" (3).pdf"));
}

void TestArchive::journalRowsReadBack_data() {
    QTest::addColumn<QString>("fastighet");
    QTest::addColumn<QString>("anm");
    QTest::addColumn<QString>("fastighetInRow");
    QTest::addColumn<QString>("anmInRow");
    QTest::newRow("plain") << "Kv. Eken 4"
                           << "Tät"
                           << "Kv. Eken 4"
                           << "Tät";
    QTest::newRow("semicolons") << "Eken; Björken"
                                << "a;b;"
                                << "Eken; Björken"
                                << "a;b;";
    QTest::newRow("quotes") << R"("Villa" Solbacken)"
                            << R"(sa "ok")"
                            << R"("Villa" Solbacken)"
                            << R"(sa "ok")";
    QTest::newRow("line breaks become spaces") << "Kv. Eken 4\nByggnad B"
                                               << "rad 1\r\nrad 2\rrad 3"
                                               << "Kv. Eken 4 Byggnad B"
                                               << "rad 1 rad 2 rad 3";
    // Typed text never becomes a spreadsheet formula.
    QTest::newRow("formula-like text stays text") << "=HYPERLINK(\"http://x\";\"y\")"
                                                  << "@SUM(A1) -2 +3"
                                                  << "'=HYPERLINK(\"http://x\";\"y\")"
                                                  << "'@SUM(A1) -2 +3";
    QTest::newRow("all at once") << "A;\"B\"\nC"
                                 << "\"\n;"
                                 << "A;\"B\" C"
                                 << "\" ;";
}

void TestArchive::journalRowsReadBack() {
    QFETCH(QString, fastighet);
    QFETCH(QString, anm);
    QFETCH(QString, fastighetInRow);
    QFETCH(QString, anmInRow);
    ArchiveRig rig;
    const auto first = rig.archive->Keep(Protocol(Fields(QStringLiteral("Förra"))));
    const auto kept = rig.archive->Keep(Protocol(Fields(fastighet, anm), PrintedAt.addSecs(3600)));
    QCOMPARE(kept.journalError, QString());

    const QByteArray bytes = Contents(rig.Journal());
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "Utskriven;"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(
        ReadCsv(bytes),
        (QList<QStringList>{
            {"Utskriven", "Tidpunkt för mätning", "Fastighetsbeteckning", "Diameter", "Sida A",
             "Sida B", "Skorstenslängd", "Skorstensarea", "Läckflöde", "Flödesgräns", "Anmärkning",
             "PDF-fil"},
            {"2026-12-13 09:42", "2026-12-12  14:05", "Förra", "200 mm", "", "", "2,5 m",
             "12,34 m2", "2,5 l/s", "0,50 l/s", "", QFileInfo(first.pdfPath).fileName()},
            {"2026-12-13 10:42", "2026-12-12  14:05", fastighetInRow, "200 mm", "", "", "2,5 m",
             "12,34 m2", "2,5 l/s", "0,50 l/s", anmInRow, QFileInfo(kept.pdfPath).fileName()},
        }));
}

void TestArchive::settingsFallBackOnTheMachineWideDefault_data() {
    QTest::addColumn<QVariant>("machineKeep");
    QTest::addColumn<QVariant>("userKeep");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("neither: on") << QVariant() << QVariant() << true;
    QTest::newRow("machine \"false\"") << QVariant("false") << QVariant() << false;
    QTest::newRow("machine \"0\"") << QVariant("0") << QVariant() << false;
    QTest::newRow("machine \"1\"") << QVariant("1") << QVariant() << true;
    QTest::newRow("user on wins over machine off") << QVariant("0") << QVariant(true) << true;
    QTest::newRow("user off wins over machine on") << QVariant("1") << QVariant(false) << false;
}

void TestArchive::settingsFallBackOnTheMachineWideDefault() {
    QFETCH(QVariant, machineKeep);
    QFETCH(QVariant, userKeep);
    QFETCH(bool, keeps);
    ArchiveRig rig;
    rig.settings->remove(QStringLiteral("archive/folder"));
    {
        QSettings machine(QSettings::NativeFormat, QSettings::SystemScope,
                          QStringLiteral("lackprov"), QStringLiteral("lackprov"));
        if (machineKeep.isValid()) {
            machine.setValue(QStringLiteral("archive/keepCopies"), machineKeep);
        }
    }
    if (userKeep.isValid()) {
        rig.settings->setValue(QStringLiteral("archive/keepCopies"), userKeep);
    }
    rig.settings->sync();
    rig.Restart();
    QCOMPARE(rig.archive->Settings().KeepCopies(), keeps);
    QCOMPARE(rig.archive->Settings().Folder(), archive::ArchiveSettings::DefaultFolder());
    QVERIFY(archive::ArchiveSettings::DefaultFolder().endsWith(QStringLiteral("/Läckageprovning")));
}

void TestArchive::offKeepsNothing() {
    ArchiveRig rig;
    rig.archive->Settings().SetKeepCopies(false);
    const auto kept = rig.archive->Keep(Protocol(Fields(QStringLiteral("Kv. Eken 4"))));
    QVERIFY(!kept.active);
    QVERIFY(!QFileInfo::exists(rig.Folder()));
}

void TestArchive::faultKeepsTheRowForLater_data() {
    QTest::addColumn<Breakage>("breakIt");
    QTest::addColumn<Breakage>("mendIt");
    QTest::addColumn<bool>("pdfKept");
    QTest::addColumn<bool>("byRestart"); // the waiting row is written at the next start

    // Any user: the folder is gone, and a file stands where it should be made again.
    QTest::newRow("folder missing, not creatable") << Breakage([](ArchiveRig& rig) {
        QDir().rename(rig.Folder(), rig.Folder() + QStringLiteral(".kept"));
        QFile blocker(rig.Folder());
        return blocker.open(QIODevice::WriteOnly) ? QString() : blocker.errorString();
    }) << Breakage([](ArchiveRig& rig) {
        QFile::remove(rig.Folder());
        QDir().rename(rig.Folder() + QStringLiteral(".kept"), rig.Folder());
        return QString();
    }) << false << false;
    // A folder of that name stands for a journal the program cannot open (on Windows, one a
    // spreadsheet program holds): the PDF is saved, the row waits.
    QTest::newRow("journal cannot be opened") << Breakage([](ArchiveRig& rig) {
        QFile::rename(rig.Journal(), rig.Journal() + QStringLiteral(".kept"));
        QDir().mkdir(rig.Journal());
        return QString();
    }) << Breakage([](ArchiveRig& rig) {
        QDir().rmdir(rig.Journal());
        QFile::rename(rig.Journal() + QStringLiteral(".kept"), rig.Journal());
        return QString();
    }) << true << true;
    if (!private_mounts::Available()) {
        return;
    }
    QTest::newRow("read-only folder") << Breakage([](ArchiveRig& rig) {
        return private_mounts::Remount(rig.dir.filePath(QStringLiteral("mnt")), true);
    }) << Breakage([](ArchiveRig& rig) {
        return private_mounts::Remount(rig.dir.filePath(QStringLiteral("mnt")), false);
    }) << false << false;
    QTest::newRow("disk full") << Breakage([](ArchiveRig& rig) {
        // Fills the small file system to its last byte.
        QFile filler(rig.dir.filePath(QStringLiteral("mnt/filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return filler.errorString();
        }
        for (const int size : {65536, 4096, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == size) {
            }
        }
        // And to its last file: otherwise the space a failed PDF gives back when its
        // temporary file goes would take the row.
        for (int i = 0; QFile(QStringLiteral("%1/mnt/f%2").arg(rig.dir.path()).arg(i))
                            .open(QIODevice::WriteOnly);
             ++i) {
        }
        return QString();
    }) << Breakage([](ArchiveRig& rig) {
        for (const QString& name : QDir(rig.dir.filePath(QStringLiteral("mnt")))
                                       .entryList({QStringLiteral("f*")}, QDir::Files)) {
            QFile::remove(rig.dir.filePath(QStringLiteral("mnt/") + name));
        }
        return QString();
    }) << false << true;
}

void TestArchive::faultKeepsTheRowForLater() {
    QFETCH(Breakage, breakIt);
    QFETCH(Breakage, mendIt);
    QFETCH(bool, pdfKept);
    QFETCH(bool, byRestart);
    ArchiveRig rig;
    const QString mnt = rig.dir.filePath(QStringLiteral("mnt"));
    QDir().mkdir(mnt);
    if (QString(QTest::currentDataTag()) == "read-only folder" ||
        QString(QTest::currentDataTag()) == "disk full") {
        const QString error = private_mounts::MountTmpfs(mnt, "size=512k,nr_inodes=64");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        rig.mounted = mnt;
        rig.archive->Settings().SetFolder(mnt + QStringLiteral("/Läckageprovning"));
    }
    const QString folder = rig.archive->Settings().Folder();
    const QString journal = folder + QStringLiteral("/protokoll.csv");
    const auto before = rig.archive->Keep(Protocol(Fields(QStringLiteral("Före"))));
    QVERIFY(!before.pdfPath.isEmpty() || !QDir(folder).exists());

    QString error = breakIt(rig);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList filesBefore = FilesBelow(folder);
    const QByteArray journalBefore = Contents(journal);

    const auto failed =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Under felet")), PrintedAt.addSecs(60)));
    QVERIFY(failed.active);
    QVERIFY(!failed.journalError.isEmpty());
    QCOMPARE(failed.pendingStore, rig.PendingStore());
    QCOMPARE(failed.pendingError, QString());
    QCOMPARE(!failed.pdfPath.isEmpty(), pdfKept);
    QCOMPARE(failed.pdfError.isEmpty(), pdfKept);
    // Nothing half-written: no temporary file left, the journal as it was.
    QStringList expected = filesBefore;
    if (pdfKept) {
        expected.append(QDir(folder).relativeFilePath(failed.pdfPath));
        expected.sort();
    }
    QCOMPARE(FilesBelow(folder), expected);
    QCOMPARE(Contents(journal), journalBefore);
    QVERIFY(QFileInfo::exists(rig.PendingStore()));

    error = mendIt(rig);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (byRestart) {
        rig.Restart();
        rig.archive->FlushPending();
    }
    const auto after =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Efter")), PrintedAt.addSecs(120)));
    QCOMPARE(after.journalError, QString());
    QVERIFY(!after.pdfPath.isEmpty());
    QVERIFY(!QFileInfo::exists(rig.PendingStore()));
    QStringList designations;
    for (const QStringList& row : ReadCsv(Contents(after.journalPath)).mid(1)) {
        designations.append(row.value(2));
    }
    QCOMPARE(designations, (QStringList{"Före", "Under felet", "Efter"}));
}

int main(int argc, char** argv) {
    private_mounts::Enter(); // before any thread: a mount namespace of the test's own
    QGuiApplication app(argc, argv);
    TestArchive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archive.moc"
