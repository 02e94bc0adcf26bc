// Reading the journal back: both of its layouts, each told by its header row (also one after the
// other in the same file), its quoting and text marks, where each PDF is, and which kept protocol
// belongs to a measurement; and every journal of a folder read as one, each protocol once, in
// UTF-8 or Windows-1252. The journals are written here byte by byte, as a spreadsheet or the
// program would have left them.

#include "JournalReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using archive::JournalEntry;

namespace {

// The marks go before a header; in the row that switches layouts further down, a second one sits
// mid-file, so the reader must take them before any header and not only at the start of the file.
const QByteArray Bom("\xEF\xBB\xBF");
// The first layout has twelve columns, with no message or Utskrift column, and keeps units inside
// the values: OldRound's "200 mm" and "12,34 m2" are read as "200" and "12,34".
const QByteArray OldHeader =
    "Utskriven;Tidpunkt för mätning;Fastighetsbeteckning;Diameter;Sida A;Sida B;Skorstenslängd;"
    "Skorstensarea;Läckflöde;Flödesgräns;Anmärkning;PDF-fil\r\n";
// The later layout has fourteen columns with the units in the header; Summary lists the fields in
// this column order.
const QByteArray NewHeader =
    "Utskriven;Tidpunkt för mätning;Meddelande;Fastighetsbeteckning;Diameter (mm);Sida A (mm);"
    "Sida B (mm);Skorstenslängd (m);Skorstensarea (m2);Läckflöde (l/s);Flödesgräns (l/s);"
    "Anmärkning;Utskrift;PDF-fil\r\n";

// Every field of an entry in one line, for comparing with what the test expects.
QString Summary(const JournalEntry& e) {
    // Joining with '|' shows an empty field as two bars side by side, so a field moved to the
    // wrong column changes the line even when it is blank.
    return QStringList{e.printed,     e.measTime, e.message,  e.fastighet, e.dia,
                       e.sidA,        e.sidB,     e.langd,    e.area,      e.flode,
                       e.flodesgrans, e.anm,      e.utskrift, e.pdfFile}
        .join(QLatin1Char('|'));
}

// Order is kept, so comparing these lists also checks that entries come back in file order.
QStringList Summaries(const std::vector<JournalEntry>& entries) {
    QStringList lines;
    for (const JournalEntry& e : entries) {
        lines << Summary(e);
    }
    return lines;
}

// The round measurement leaves Sida A and B empty, and its time has two spaces; OldRoundRead
// expects one space and no units.
const QByteArray OldRound = "2026-12-13 09:42;2010-03-07  09:45;Storgatan 1;200 mm;;;2,5 m;12,34 "
                            "m2;2,5 l/s;0,50 l/s;Tät;2026-12-13 0942 Storgatan 1.pdf\r\n";
const QString OldRoundRead = "2026-12-13 09:42|2010-03-07 09:45||Storgatan 1|200|||2,5|12,34|2,5|"
                             "0,50|Tät||2026-12-13 0942 Storgatan 1.pdf";
// The rectangular one has an empty diameter; its values carry no units and are read unchanged.
const QByteArray NewRect = "2027-01-02 08:00;2010-03-08 10:15;;Byn 3:4;;150;100;4,5;1,50;1,2;1,00;"
                           ";Skrivare;2027-01-02 0800 Byn 3-4.pdf\r\n";
const QString NewRectRead = "2027-01-02 08:00|2010-03-08 10:15||Byn 3:4||150|100|4,5|1,50|1,2|1,00|"
                            "|Skrivare|2027-01-02 0800 Byn 3-4.pdf";

} // namespace

// Needed so a QTest data column can hold MeasuredValues.
Q_DECLARE_METATYPE(archive::MeasuredValues)

class TestJournalReader : public QObject {
    Q_OBJECT
private slots:
    void readsBothLayouts_data();
    void readsBothLayouts();
    void pdfIsInItsYearsFolder();
    void keptCopyIsFoundByTimeAndValues_data();
    void keptCopyIsFoundByTimeAndValues();
    void everyJournalOfTheFolderReadAsOne_data();
    void everyJournalOfTheFolderReadAsOne();
    void aJournalNotYetWrittenIsEmpty();
};

void TestJournalReader::readsBothLayouts_data() {
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first layout") << Bom + OldHeader + OldRound << QStringList{OldRoundRead};
    QTest::newRow("later layout") << Bom + NewHeader + NewRect << QStringList{NewRectRead};
    QTest::newRow("first, then later layout further down")
        << Bom + OldHeader + OldRound + Bom + NewHeader + NewRect
        << QStringList{OldRoundRead, NewRectRead};
    // The later layout has its own message column, and the time stays empty.
    QTest::newRow("later layout, a message instead of a time")
        << NewHeader +
               "2027-01-02 08:01;;Inget svar från instrumentet;Byn 3:4;;;;;;;;;Skrivare;x.pdf\r\n"
        << QStringList{"2027-01-02 08:01||Inget svar från instrumentet|Byn 3:4||||||||"
                       "|Skrivare|x.pdf"};
    // The first layout has no message column: text that is no time, found in the time column, is
    // read as the message and the time is left empty.
    QTest::newRow("first layout, the message in the time's column")
        << OldHeader + "2026-12-13 09:43;Inga lagrade mätvärden;Gatan 2;;;;;;;;;y.pdf\r\n"
        << QStringList{"2026-12-13 09:43||Inga lagrade mätvärden|Gatan 2|||||||||"
                       "|y.pdf"};
    // A quoted field keeps its separator, its doubled quotes (as one quote) and its CRLF; the
    // writer's leading apostrophe is dropped, so "'=rad ett" becomes "=rad ett" and "'-a.pdf"
    // becomes "-a.pdf".
    QTest::newRow("quotes, separators, line breaks and text marks")
        << Bom + NewHeader +
               "2027-01-02 08:00;2010-03-08 10:15;;\"Gata 1; \"\"Huset\"\"\";;150;100;4,5;1,50;"
               "1,2;1,00;\"'=rad ett\r\nrad två\";Skrivare;'-a.pdf\r\n"
        << QStringList{"2027-01-02 08:00|2010-03-08 10:15||Gata 1; \"Huset\"||150|100|4,5|1,50|"
                       "1,2|1,00|=rad ett\r\nrad två|Skrivare|-a.pdf"};
    // Only the writer's mark goes: an apostrophe before anything else is the operator's own.
    QTest::newRow("an apostrophe of the operator's")
        << NewHeader + "2027-01-02 08:00;;;'s Gården;;;;;;;;'Tät';;z.pdf\r\n"
        << QStringList{"2027-01-02 08:00|||'s Gården||||||||'Tät'||z.pdf"};
    // With no header, rows are read in the first layout; LF alone ends a row, and a last row with
    // no line end is still read, giving two entries.
    QTest::newRow("rows before any header: first layout, LF only, no end of last row")
        << QByteArray(OldRound).replace("\r\n", "\n") + OldRound.chopped(2)
        << QStringList{OldRoundRead, OldRoundRead};
    // Empty input gives no entries and no header.
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestJournalReader::readsBothLayouts() {
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, expected);
    QCOMPARE(Summaries(archive::ParseJournal(journal)), expected);
}

// The path joins the folder, the year folder 2027 and the file name; an entry with no PDF name
// yields an empty path rather than the year folder.
void TestJournalReader::pdfIsInItsYearsFolder() {
    const std::vector<JournalEntry> entries = archive::ParseJournal(NewHeader + NewRect);
    QCOMPARE(archive::PdfPathOf(QStringLiteral("/arkiv"), entries.at(0)),
             QStringLiteral("/arkiv/2027/2027-01-02 0800 Byn 3-4.pdf"));
    JournalEntry none = entries.at(0);
    none.pdfFile.clear();
    QCOMPARE(archive::PdfPathOf(QStringLiteral("/arkiv"), none), QString());
}

void TestJournalReader::keptCopyIsFoundByTimeAndValues_data() {
    QTest::addColumn<archive::MeasuredValues>("measurement");
    QTest::addColumn<QString>("expectedPrinted");

    // As the window shows them: with units, the decimal separator of the PC's settings.
    const archive::MeasuredValues round{"2010-03-07  09:45", "200 mm",  "",        "", "2,5 m",
                                        "12,34 m2",          "2,5 l/s", "0,50 l/s"};
    // Both old rows match round; the reprint comes first in the file yet is expected, so the pick
    // goes by the later Utskriven time, not by file position.
    QTest::newRow("printed twice: the later") << round << "2027-02-01 10:00";
    archive::MeasuredValues point = round;
    point.langd = "2.5 m";
    point.flodesgrans = "0.50 l/s";
    // A point where the journal has a comma still matches.
    QTest::newRow("decimal point") << point << "2027-02-01 10:00";
    const archive::MeasuredValues rect{"2010-03-08  10:15", "",        "150 mm",  "100 mm", "4,5 m",
                                       "1,50 m2",           "1,2 l/s", "1,00 l/s"};
    QTest::newRow("later layout") << rect << "2027-01-02 08:00";
    archive::MeasuredValues other = round;
    other.flode = "2,6 l/s";
    // One differing value is enough for no match.
    QTest::newRow("same time, another flow") << other << "";
    archive::MeasuredValues later = round;
    later.measTime = "2010-03-07  09:46";
    QTest::newRow("same values, another time") << later << "";
    archive::MeasuredValues message = round;
    message.measTime = "Inget svar från instrumentet";
    // A message in place of a time matches no row.
    QTest::newRow("a message") << message << "";
}

void TestJournalReader::keptCopyIsFoundByTimeAndValues() {
    QFETCH(archive::MeasuredValues, measurement);
    QFETCH(QString, expectedPrinted);

    // The reprint differs from OldRound only in its Utskriven time.
    const QByteArray reprint = QByteArray(OldRound).replace("2026-12-13 09:42", "2027-02-01 10:00");
    const std::vector<JournalEntry> entries =
        archive::ParseJournal(OldHeader + reprint + OldRound + NewHeader + NewRect);
    const JournalEntry* kept = archive::LatestKeptCopy(entries, measurement);
    // A null result shows as an empty string, which the rows with no match expect.
    QCOMPARE(kept != nullptr ? kept->printed : QString(), expectedPrinted);
}

// A journal file that does not exist yet reads as no entries and no error.
void TestJournalReader::aJournalNotYetWrittenIsEmpty() {
    QTemporaryDir dir;
    const archive::JournalEntries contents =
        archive::ReadJournalEntries(dir.filePath("protokoll.csv"));
    QVERIFY(contents.entries.empty());
    QCOMPARE(contents.error, QString());
    // A folder where the journal should be is an error the operator hears of.
    QVERIFY(QDir(dir.path()).mkdir("protokoll.csv"));
    QVERIFY(!archive::ReadJournalEntries(dir.filePath("protokoll.csv")).error.isEmpty());
}

void TestJournalReader::everyJournalOfTheFolderReadAsOne_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("journals");
    QTest::addColumn<QStringList>("designations"); // sorted
    // The later header with a Nyckel column added: chopped(2) takes off its CRLF before the new
    // column is appended.
    const QByteArray keyed = NewHeader.chopped(2) + ";Nyckel\r\n";
    const QByteArray a =
        "2027-01-02 08:00;;;Gård A;;;;;;;;;;a.pdf;20270102080000000-aaaaaaaaaaaa\r\n";
    const QByteArray b =
        "2027-01-02 08:01;;;Gård B;;;;;;;;;;b.pdf;20270102080100000-bbbbbbbbbbbb\r\n";
    const QByteArray c =
        "2027-01-02 08:02;;;Gård C;;;;;;;;;;c.pdf;20270102080200000-cccccccccccc\r\n";
    // Journals of two PCs are read together, each with its own rows.
    QTest::newRow("each PC's journal")
        << QStringList{"protokoll KONTORET.csv", "protokoll BIL.csv"}
        << QList<QByteArray>{Bom + keyed + a, Bom + keyed + b} << QStringList{"Gård A", "Gård B"};
    // A sync client's conflict copy holds the rows of the journal it copied: each counts once.
    QTest::newRow("conflict copy, rows with keys")
        << QStringList{"protokoll KONTORET.csv", "protokoll KONTORET-DESKTOP-1.csv"}
        << QList<QByteArray>{Bom + keyed + a + b, Bom + keyed + a + b + c}
        << QStringList{"Gård A", "Gård B", "Gård C"};
    // Each file holds OldRound twice, and the copy adds a later-layout row; the expected result
    // holds Storgatan 1 twice, not four times, and Byn 3:4 once.
    QTest::newRow("conflict copy, first layout without keys")
        << QStringList{"protokoll.csv", "protokoll (Jans konfliktkopia).csv"}
        << QList<QByteArray>{Bom + OldHeader + OldRound + OldRound,
                             Bom + OldHeader + OldRound + OldRound + NewHeader + NewRect}
        << QStringList{"Byn 3:4", "Storgatan 1", "Storgatan 1"};
    // A spreadsheet's save in Windows-1252: the headers with å, ä, ö are matched after decoding.
    QTest::newRow("Windows-1252")
        << QStringList{"protokoll BIL.csv"}
        << QList<QByteArray>{"Utskriven;Tidpunkt f\xF6r m\xE4tning;Fastighetsbeteckning;L\xE4"
                             "ckfl\xF6"
                             "de (l/s)\r\n2027-01-02 08:00;;G\xE5rd \xC4;1,5\r\n"}
        << QStringList{"Gård Ä"};
    // Only the journal's own name counts: kunder.csv and the .bak file are not read, leaving Gård
    // A alone.
    QTest::newRow("other files are no journals")
        << QStringList{"protokoll KONTORET.csv", "kunder.csv", "protokoll KONTORET.csv.bak"}
        << QList<QByteArray>{Bom + keyed + a, Bom + keyed + b, Bom + keyed + c}
        << QStringList{"Gård A"};
}

// Each name is written with its bytes as given, so encodings and marks reach the reader unchanged.
void TestJournalReader::everyJournalOfTheFolderReadAsOne() {
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, journals);
    QFETCH(QStringList, designations);
    QTemporaryDir dir;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(dir.filePath(names[i]));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journals[i]);
    }
    const archive::JournalEntries all = archive::ReadAllJournals(dir.path());
    QCOMPARE(all.error, QString());
    QStringList read;
    for (const JournalEntry& entry : all.entries) {
        read.append(entry.fastighet);
    }
    // Sorted, since the test does not fix the order in which files are read.
    read.sort();
    QCOMPARE(read, designations);
    // Only the Windows-1252 row checks a value: its flow heading must be matched after decoding
    // for flode to be filled.
    if (QString(QTest::currentDataTag()) == "Windows-1252") {
        QCOMPARE(all.entries[0].flode, QStringLiteral("1,5"));
    }
}

// Runs without a GUI application, as reading the journal needs none.
QTEST_GUILESS_MAIN(TestJournalReader)
#include "tst_journalreader.moc"
