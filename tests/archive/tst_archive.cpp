// The archive on its own: the names of the PDF copies, the journal as a spreadsheet reads it, the
// settings with their machine-wide defaults, and what a full, read-only or missing folder leaves.

#include "ArchiveRig.h"
#include "PrivateMounts.h"
#include "ProtocolFileName.h"

#include "Journal.h"
#include "JournalReader.h"
#include "JournalRow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <functional>

namespace {

const QDateTime PrintedAt(QDate(2026, 12, 13), QTime(9, 42, 7));

print::ProtocolFields Fields(const QString& fastighet, const QString& anm = QString()) {
    return RoundFlue(fastighet, anm);
}

archive::PrintedProtocol Protocol(const print::ProtocolFields& fields,
                                  const QDateTime& printedAt = PrintedAt) {
    return {print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
            print::DefaultPageGeometry(), QStringLiteral("utskrivet på Kontoret")};
}

const QStringList Header{"Utskriven",
                         "Tidpunkt för mätning",
                         "Meddelande",
                         "Fastighetsbeteckning",
                         "Diameter (mm)",
                         "Sida A (mm)",
                         "Sida B (mm)",
                         "Skorstenslängd (m)",
                         "Skorstensarea (m2)",
                         "Läckflöde (l/s)",
                         "Flödesgräns (l/s)",
                         "Anmärkning",
                         "Utskrift",
                         "PDF-fil",
                         "Nyckel"};

// A row's key, as the program makes them: when it was made and a random part.
const QRegularExpression KeyForm(QStringLiteral("^\\d{17}-[0-9a-f]{12}$"));

QString Stem(const QString& designation) {
    return archive::ProtocolFileStem(PrintedAt, designation, ArchiveRig::Pc);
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
    void cellsASpreadsheetReads_data();
    void cellsASpreadsheetReads();
    void appendsWithoutRewriting_data();
    void appendsWithoutRewriting();
    void journalOfAnotherLayoutGetsOneBeside_data();
    void journalOfAnotherLayoutGetsOneBeside();
    void waitingRowIsWrittenOnce();
    void rowOfAnIdNowAnotherProgramsIsKept();
    void damagedWaitingRowIsKeptBeside();
    void pdfIsAnArchivalDocument();
    void heldUpCopyStaysAsideAtTheEnd();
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
    const QString stem = archive::ProtocolFileStem(PrintedAt, designation);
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
    // The PC's name in it: another PC's protocol of the same minute, synced in, has another name.
    QCOMPARE(base, QStringLiteral("2026-12-13 0942 Kv. Eken 4, KONTORET"));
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
                          "2026/" + base + ".pdf", "protokoll KONTORET.csv"}));
    const QList<QStringList> rows = ReadCsv(Contents(rig.Journal()));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].value(archive::PdfColumn), base + QStringLiteral(".pdf"));
    QCOMPARE(rows[2].value(archive::PdfColumn), base + QStringLiteral(" (3).pdf"));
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
    QList<QStringList> rows = ReadCsv(bytes);
    QCOMPARE(rows.size(), 3);
    for (const QStringList& row : rows.mid(1)) {
        QVERIFY2(KeyForm.match(row.value(archive::KeyColumn)).hasMatch(),
                 qPrintable(row.join(';')));
    }
    QVERIFY(rows[1].last() != rows[2].last());
    rows[1].removeLast();
    rows[2].removeLast();
    QCOMPARE(rows, (QList<QStringList>{
                       Header,
                       {"2026-12-13 09:42", "2026-12-12 14:05", "", "Förra", "200", "", "", "2,5",
                        "12,34", "2,5", "0,50", "", "utskrivet på Kontoret",
                        QFileInfo(first.pdfPath).fileName()},
                       {"2026-12-13 10:42", "2026-12-12 14:05", "", fastighetInRow, "200", "", "",
                        "2,5", "12,34", "2,5", "0,50", anmInRow, "utskrivet på Kontoret",
                        QFileInfo(kept.pdfPath).fileName()},
                   }));
}

void TestArchive::cellsASpreadsheetReads_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("cell");
    QTest::newRow("Swedish decimal comma") << "2,5 m"
                                           << "m"
                                           << "2,5";
    QTest::newRow("English decimal point") << "0.50 l/s"
                                           << "l/s"
                                           << "0,50";
    QTest::newRow("whole number") << "200 mm"
                                  << "mm"
                                  << "200";
    QTest::newRow("leading spaces, no space before the unit") << "  12,34m2"
                                                              << "m2"
                                                              << "12,34";
    QTest::newRow("bare number") << "7,5"
                                 << "l/s"
                                 << "7,5";
    QTest::newRow("negative: a number, not a formula") << "-0,5 l/s"
                                                       << "l/s"
                                                       << "-0,5";
    QTest::newRow("empty box: empty cell") << ""
                                           << "mm"
                                           << "";
    QTest::newRow("another unit: as typed") << "250 cm"
                                            << "m"
                                            << "250 cm";
    QTest::newRow("words: as typed") << "ca 3 m"
                                     << "m"
                                     << "ca 3 m";
    QTest::newRow("formula typed into a value box stays text") << "=1+1"
                                                               << "m"
                                                               << "'=1+1";
}

void TestArchive::cellsASpreadsheetReads() {
    QFETCH(QString, shown);
    QFETCH(QString, unit);
    QFETCH(QString, cell);
    QCOMPARE(archive::NumberCell(shown, unit), cell);
}

void TestArchive::appendsWithoutRewriting_data() {
    QTest::addColumn<QByteArray>("torn");
    QTest::addColumn<QStringList>("tornRead");
    QTest::newRow("cut between cells")
        << QByteArray("2026-12-13 09:40;avbruten") << QStringList{"2026-12-13 09:40", "avbruten"};
    // An open quote would take every later row into its cell.
    QTest::newRow("cut inside a quoted cell") << QByteArray("2026-12-13 09:40;\"Eken; Bj\xC3\xB6rk")
                                              << QStringList{"2026-12-13 09:40", "Eken; Björk"};
}

void TestArchive::appendsWithoutRewriting() {
    QFETCH(QByteArray, torn);
    QFETCH(QStringList, tornRead);
    ArchiveRig rig;
    rig.archive->Keep(Protocol(Fields(QStringLiteral("Först"))));
    // A last row cut short (a power cut while it was written): the next row starts on its own.
    QFile journal(rig.Journal());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write(torn);
    journal.close();
    const QByteArray before = Contents(rig.Journal());
    struct stat old {};
    QCOMPARE(::stat(QFile::encodeName(rig.Journal()).constData(), &old), 0);

    const auto kept =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Sedan")), PrintedAt.addSecs(60)));
    QCOMPARE(kept.journalError, QString());
    const auto last =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Sist")), PrintedAt.addSecs(120)));
    const QByteArray after = Contents(rig.Journal());
    QVERIFY(after.startsWith(before));
    struct stat now {};
    QCOMPARE(::stat(QFile::encodeName(rig.Journal()).constData(), &now), 0);
    QCOMPARE(now.st_ino, old.st_ino); // the same file, added to, not a new one renamed into place
    const QList<QStringList> rows = ReadCsv(after);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[2], tornRead);
    QCOMPARE(rows[3].value(3), QStringLiteral("Sedan"));
    QCOMPARE(rows[4].value(3), QStringLiteral("Sist"));
    // The lists leave out what is left of the torn row: it is no protocol.
    QStringList listed;
    for (const archive::JournalEntry& entry : archive::ReadAllJournals(rig.Folder()).entries) {
        listed.append(entry.fastighet);
    }
    QCOMPARE(listed, (QStringList{"Först", "Sedan", "Sist"}));
    QCOMPARE(FilesBelow(rig.Folder()).filter(QStringLiteral("lock")), QStringList());
}

void TestArchive::journalOfAnotherLayoutGetsOneBeside_data() {
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("beside"); // else the rows go into it, under a header of their own
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray header = archive::JournalLine(archive::JournalHeader());
    // As a spreadsheet program saves it in Windows-1252: no byte order mark, "ä" as one byte.
    QTest::newRow("Windows-1252") << QByteArray("Utskriven;Tidpunkt f\xF6r m\xE4tning;Fastighets"
                                                "beteckning\r\n2026-12-01 10:00;;Kv. G\xE4"
                                                "ddan 1\r\n")
                                  << true;
    QTest::newRow("the first release's layout")
        << bom + "Utskriven;Tidpunkt för mätning;Fastighetsbeteckning;Diameter;Sida A;Sida B;"
                 "Skorstenslängd;Skorstensarea;Läckflöde;Flödesgräns;Anmärkning;PDF-fil\r\n"
                 "2026-12-01 10:00;2026-12-01  09:45;Kv. Eken;200 mm;;;2,5 m;;1,0 l/s;2,0 "
                 "l/s;;a.pdf\r\n"
        << true;
    QTest::newRow("the later layout without keys")
        << bom + archive::JournalLine(archive::JournalHeader().mid(0, archive::KeyColumn)) << true;
    QTest::newRow("spreadsheet left only the byte order mark") << bom << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("this layout saved without the byte order mark") << header << false;
}

void TestArchive::journalOfAnotherLayoutGetsOneBeside() {
    QFETCH(QByteArray, saved);
    QFETCH(bool, beside);
    ArchiveRig rig;
    QDir().mkpath(rig.Folder());
    QFile journal(rig.Journal());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(saved);
    journal.close();
    // The first releases' journal, shared by every PC, is read but never written again.
    const QByteArray shared = "\xEF\xBB\xBFUtskriven;Fastighetsbeteckning\r\n2026-11-01;Förr\r\n";
    QFile sharedJournal(rig.SharedJournal());
    QVERIFY(sharedJournal.open(QIODevice::WriteOnly));
    sharedJournal.write(shared);
    sharedJournal.close();

    const auto first = rig.archive->Keep(Protocol(Fields(QStringLiteral("Ny rad"))));
    const auto second =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Nästa")), PrintedAt.addSecs(60)));
    QCOMPARE(Contents(rig.SharedJournal()), shared);
    const QString written =
        beside ? rig.Folder() + QStringLiteral("/protokoll KONTORET (2).csv") : rig.Journal();
    QCOMPARE(first.journalPath, written);
    QCOMPARE(second.journalPath, written);
    QCOMPARE(first.passedOverJournal, beside ? rig.Journal() : QString());
    QCOMPARE(second.passedOverJournal, QString()); // said once, when the new journal began
    if (beside) {
        QCOMPARE(Contents(rig.Journal()), saved);
    }
    const QByteArray bytes = Contents(written);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFUtskriven;") || bytes.startsWith("Utskriven;"));
    QVERIFY(bytes.count("\xEF\xBB\xBF") <= 1); // never a second one inside
    const QList<QStringList> rows = ReadCsv(bytes);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], Header);
    QCOMPARE(rows[1].value(3), QStringLiteral("Ny rad"));

    // Both lists read every journal in the folder, whatever its layout or encoding, as one.
    QStringList listed;
    for (const archive::JournalEntry& entry : archive::ReadAllJournals(rig.Folder()).entries) {
        listed.append(entry.fastighet);
    }
    listed.sort();
    QStringList expected{"Förr", "Ny rad", "Nästa"};
    if (QString(QTest::currentDataTag()) == "Windows-1252") {
        expected.append(QStringLiteral("Kv. Gäddan 1"));
    } else if (QString(QTest::currentDataTag()) == "the first release's layout") {
        expected.append(QStringLiteral("Kv. Eken"));
    }
    expected.sort();
    QCOMPARE(listed, expected);
}

void TestArchive::waitingRowIsWrittenOnce() {
    ArchiveRig rig;
    rig.archive->Keep(Protocol(Fields(QStringLiteral("Före"))));
    // The journal cannot be opened: the row waits, its PDF is in place.
    QVERIFY(QFile::rename(rig.Journal(), rig.Journal() + ".kept"));
    QVERIFY(QDir().mkdir(rig.Journal()));
    const auto waiting =
        rig.archive->Keep(Protocol(Fields(QStringLiteral("Väntar")), PrintedAt.addSecs(60)));
    QVERIFY(!waiting.journalError.isEmpty());
    QCOMPARE(rig.Waiting().size(), 1);
    // As if the row had reached the journal just before a crash took the program.
    QVERIFY(QDir().rmdir(rig.Journal()));
    QVERIFY(QFile::rename(rig.Journal() + ".kept", rig.Journal()));
    const QString key = rig.Waiting().first().chopped(QStringLiteral(".json").size());
    QVERIFY(archive::AppendToJournal(
                rig.Journal(),
                archive::JournalLine(archive::JournalCells(Fields(QStringLiteral("Väntar")),
                                                           PrintedAt.addSecs(60),
                                                           QStringLiteral("utskrivet på Kontoret"),
                                                           QFileInfo(waiting.pdfPath).fileName())
                                     << key),
                key, false)
                .isEmpty());

    rig.Restart();
    const auto flushed = rig.archive->FlushPending();
    QCOMPARE(flushed.damagedRows, QStringList());
    QCOMPARE(rig.Waiting(), QStringList());
    QStringList designations;
    for (const QStringList& row : ReadCsv(Contents(rig.Journal())).mid(1)) {
        designations.append(row.value(3));
    }
    QCOMPARE(designations, (QStringList{"Före", "Väntar"}));
}

// A crashed program's process id may since belong to another program (here a "sleep"): its rows
// are kept all the same.
void TestArchive::rowOfAnIdNowAnotherProgramsIsKept() {
    ArchiveRig rig;
    rig.archive->Keep(Protocol(Fields(QStringLiteral("Före"))));
    QVERIFY(QFile::rename(rig.Journal(), rig.Journal() + ".kept"));
    QVERIFY(QDir().mkdir(rig.Journal()));
    rig.archive->Keep(Protocol(Fields(QStringLiteral("Väntar")), PrintedAt.addSecs(60)));
    QVERIFY(QDir().rmdir(rig.Journal()));
    QVERIFY(QFile::rename(rig.Journal() + ".kept", rig.Journal()));
    QCOMPARE(rig.Waiting().size(), 1);
    const QString entry = rig.PendingStore() + QLatin1Char('/') + rig.Waiting().first();
    QByteArray json = Contents(entry);
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(other.waitForStarted());
    json.replace(QByteArray("\"owner\":") + QByteArray::number(QCoreApplication::applicationPid()),
                 QByteArray("\"owner\":") + QByteArray::number(other.processId()));
    QVERIFY(json.contains(QByteArray("\"owner\":") + QByteArray::number(other.processId())));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();

    rig.Restart();
    rig.archive->FlushPending();
    other.kill();
    other.waitForFinished();
    QCOMPARE(rig.Waiting(), QStringList());
    QCOMPARE(ReadCsv(Contents(rig.Journal())).size(), 3);
}

void TestArchive::damagedWaitingRowIsKeptBeside() {
    ArchiveRig rig;
    QDir().mkpath(rig.PendingStore());
    const QString damaged = rig.PendingStore() + QStringLiteral("/20261213094200000-abc.json");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"folder\": \"/x\", \"cel");
    file.close();
    rig.Restart();
    const auto flushed = rig.archive->FlushPending();
    QCOMPARE(flushed.damagedRows, QStringList{damaged + QStringLiteral(".beskadigad")});
    QCOMPARE(Contents(damaged + QStringLiteral(".beskadigad")),
             QByteArray("{\"folder\": \"/x\", \"cel"));
    // Told once: the next print keeps its copy and says nothing more of it.
    const auto kept = rig.archive->Keep(Protocol(Fields(QStringLiteral("Sedan"))));
    QCOMPARE(kept.damagedRows, QStringList());
    QVERIFY(!kept.pdfPath.isEmpty());
}

void TestArchive::pdfIsAnArchivalDocument() {
    ArchiveRig rig;
    const auto kept = rig.archive->Keep(Protocol(Fields(QStringLiteral("Kv. Eken 4\nByggnad B"))));
    QString info;
    for (const QStringList& arguments : {QStringList{kept.pdfPath}, {"-meta", kept.pdfPath}}) {
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), arguments);
        if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) {
            QSKIP("pdfinfo (poppler-utils) is not there");
        }
        info += QString::fromUtf8(pdfinfo.readAllStandardOutput());
    }
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title: +Kv. Eken 4, Byggnad B\\n"))),
             qPrintable(info));
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Creator: +lackprov \\d+\\.\\d+\\.\\d+"))),
        qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("CreationDate: +\\S"))),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("pdfaid:part")) &&
                 info.contains(QStringLiteral("pdfaid:conformance")),
             qPrintable(info));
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
    QTest::addColumn<bool>("pdfAtOnce"); // else the PDF waits with its row
    QTest::addColumn<bool>("byRestart"); // the waiting protocol is kept at the next start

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
    QFETCH(bool, pdfAtOnce);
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
    const QString journal = folder + QStringLiteral("/protokoll KONTORET.csv");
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
    QCOMPARE(!failed.pdfPath.isEmpty(), pdfAtOnce);
    // A PDF that could not be saved is said so, and waits with its row to be tried again.
    const bool pdfFailed = QString(QTest::currentDataTag()) == "read-only folder" ||
                           QString(QTest::currentDataTag()) == "disk full";
    QCOMPARE(!failed.pdfError.isEmpty(), pdfFailed);
    // Nothing half-written: no temporary file left, the journal as it was.
    QStringList expected = filesBefore;
    if (pdfAtOnce) {
        expected.append(QDir(folder).relativeFilePath(failed.pdfPath));
        expected.sort();
    }
    QCOMPARE(FilesBelow(folder), expected);
    QCOMPARE(Contents(journal), journalBefore);
    QCOMPARE(rig.Waiting().size(), 1);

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
    QCOMPARE(rig.Waiting(), QStringList());
    QStringList designations;
    for (const QStringList& row : ReadCsv(Contents(after.journalPath)).mid(1)) {
        designations.append(row.value(3));
        // The protocol that waited has its PDF too.
        QVERIFY2(Contents(folder + QStringLiteral("/2026/") + row.value(archive::PdfColumn))
                     .startsWith("%PDF-"),
                 qPrintable(row.join(';')));
    }
    QCOMPARE(designations, (QStringList{"Före", "Under felet", "Efter"}));
}

// A copy held up past the bound at the program's end (another window holds the journal): the end
// comes all the same, and the protocol is on disk, aside, for the next start.
void TestArchive::heldUpCopyStaysAsideAtTheEnd() {
    ArchiveRig rig;
    rig.archive->Keep(Protocol(Fields(QStringLiteral("Före"))));
    QLockFile held(
        archive::JournalLock::PathFor(rig.PendingStore() + QStringLiteral("/lås"), rig.Folder()));
    QVERIFY(held.tryLock(0));
    {
        archive::ProtocolArchive ending(*rig.settings, rig.PendingStore(), 200, ArchiveRig::Pc);
        ending.KeepInBackground(Protocol(Fields(QStringLiteral("Sist")), PrintedAt.addSecs(60)),
                                [](const archive::KeepResult& /*kept*/) {
                                    QFAIL("no result is handed back after the end");
                                });
    }
    QCOMPARE(ReadCsv(Contents(rig.Journal())).size(), 2);
    QCOMPARE(rig.Waiting().size(), 1);
    // The thread let go is still waiting for the journal: in the program the end of the process
    // stops it; here it goes on, and keeps the protocol once the journal is free.
    held.unlock();
    QTRY_COMPARE_WITH_TIMEOUT(rig.Waiting(), QStringList(), 30000);
    QCOMPARE(ReadCsv(Contents(rig.Journal())).size(), 3);
    QCoreApplication::processEvents();
}

int main(int argc, char** argv) {
    private_mounts::Enter(); // before any thread: a mount namespace of the test's own
    QGuiApplication app(argc, argv);
    TestArchive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archive.moc"
