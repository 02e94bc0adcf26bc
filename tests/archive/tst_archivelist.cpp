// The kept protocols found again, from the real window: "Alla mätvärden" tells which measurement
// already has a protocol (printed here, by the real print handler and archive), and
// "Protokollarkiv…" lists the journal newest first, narrows it as the operator types and hands the
// right PDF to the PC's viewer (a recording opener here), without ever changing the journal.

#include "ArchiveDialog.h"
#include "ArchiveRig.h"
#include "HelpFiles.h"
#include "KeptProtocolList.h"
#include "MeasurementListDialog.h"
#include "NumberedRecords.h"
#include "RecordingOpener.h"
#include "WaitingProtocols.h"
#include "WindowFixture.h"
#include "WindowMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// Records every path it is asked to open, in call order, instead of opening anything, so a test
// can compare the list afterwards.
class RecordingHelp final : public HelpFiles {
public:
    void Open(QWidget* /*parent*/, const QString& path) override { opened << path; }
    QStringList opened;
};

// Builds the main window over a fixture whose instrument reports the given number of numbered
// records, wired to the rig's archive and with the file opener replaced by a recording one. The
// rig is declared before the fixture, so it is destroyed after the form that holds its raw archive
// pointer.
struct ArchivingWindow {
    explicit ArchivingWindow(int stored) {
        f.instrument.SetRecords(NumberedRecords(stored));
        f.form =
            std::make_unique<Form1>(f.link, f.platform, f.printer, f.dialogs, rig.archive.get());
        // Every open or show-in-folder request from the window's dialogs reaches this opener,
        // which is why the tests read opener.opened and opener.shown.
        f.form->findChild<WindowMenu*>()->SetFileOpener(opener);
        f.form->show();
    }
    // Fires the action found by object name, then returns the first child of type T under the
    // form, or null if the action created no such child.
    template <typename T> T* Open(const char* action) {
        f.form->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        return f.form->findChild<T*>();
    }
    // The folder is made first because QFile does not create directories; WriteOnly truncates, so
    // the journal holds exactly these bytes.
    void WriteJournal(const QByteArray& bytes) const {
        QDir().mkpath(rig.Folder());
        QFile file(rig.Journal());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ArchiveRig rig;
    WindowFixture f;
    RecordingOpener opener;
};

QString Cell(const QAbstractItemModel* model, int row, int column) {
    return model->index(row, column).data().toString();
}

// Cells come top to bottom in the model's current order, so one comparison checks both the
// filtering and the sorting.
QStringList Column(const QAbstractItemModel* model, int column) {
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row) {
        cells << Cell(model, row, column);
    }
    return cells;
}

// A picture of the window for the manual, renewed by every run; written only when it changed.
void Screenshot(QWidget* window, const QString& name) {
    // The path lies in the source tree's docs/bilder folder, so a run rewrites the manual's
    // pictures there rather than in the build folder.
    const QString path = QStringLiteral(LACKPROV_TEST_SOURCE_DIR "/docs/bilder/") + name;
    // Both sides are brought to RGB32 so that a grabbed image and one loaded from PNG differ only
    // when their pixels differ, not merely in format.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A missing or unreadable file loads as a null image, which never equals the grab, so the
    // first run always writes the picture.
    if (QImage(path).convertToFormat(QImage::Format_RGB32) != picture) {
        QVERIFY2(picture.save(path, "PNG"), qPrintable(path));
    }
}

// The older journal layout has twelve columns and keeps units inside the values; the newer one has
// fourteen, adding a message and a print-kind column and moving the units into the headings.
const QByteArray OldHeader =
    "\xEF\xBB\xBFUtskriven;Tidpunkt för mätning;Fastighetsbeteckning;Diameter;Sida A;Sida B;"
    "Skorstenslängd;Skorstensarea;Läckflöde;Flödesgräns;Anmärkning;PDF-fil\r\n";
const QByteArray NewHeader =
    "\xEF\xBB\xBFUtskriven;Tidpunkt för mätning;Meddelande;Fastighetsbeteckning;Diameter (mm);"
    "Sida A (mm);Sida B (mm);Skorstenslängd (m);Skorstensarea (m2);Läckflöde (l/s);"
    "Flödesgräns (l/s);Anmärkning;Utskrift;PDF-fil\r\n";

} // namespace

// Qt Test runs the private slots in declared order; initTestCase runs once before all of them, so
// every test and picture sees the Swedish locale.
class TestArchiveList : public QObject {
    Q_OBJECT
private slots:
    // As on an operator's PC, and so in the manual's pictures: decimal commas.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }
    void keptColumnShowsTheProtocolPrinted();
    void archiveListFindsAndOpensKeptProtocols();
    void settingsStayInTheSameWindow();
    void waitingProtocolsGoWhereTheOperatorSays();
    void waitingProtocolsAreShownAtTheStart();
};

// Connects, steps twice to the third measurement, types a designation and prints it, then checks
// that only that measurement's row names a kept protocol.
void TestArchiveList::keptColumnShowsTheProtocolPrinted() {
    ArchivingWindow w(8);
    w.f.Click("cmdAnslut");
    w.f.Click("cmdRight");
    w.f.Click("cmdRight");
    QCOMPARE(w.f.Text("txtStega"), QStringLiteral(" 3"));
    w.f.Control<QPlainTextEdit>("txtFastighet")->setPlainText("Storgatan 1");
    w.f.Click("cmdSkrivUt");
    QCOMPARE(w.f.printer.pages.size(), 1);
    // Waiting up to 30000 ms for the archive to go idle ensures the journal is written before the
    // list reads it.
    QVERIFY(w.rig.archive->WaitUntilIdle(30000));
    const QString printDate = QDate(2010, 3, 7).toString(Qt::ISODate);

    QPointer<MeasurementListDialog> list = w.Open<MeasurementListDialog>("actAllaMatvarden");
    // Reading the records and learning which are kept both finish later, so QTRY retries until
    // both are done.
    QTRY_VERIFY(!list->Reading() && list->KeptKnown());
    auto* table = list->findChild<QTableWidget*>();
    QStringList kept;
    for (int row = 0; row < table->rowCount(); ++row) {
        kept << table->item(row, MeasurementListDialog::Kept)->text();
    }
    // Eight rows match the eight stored records; row index 2 is the measurement shown as step 3,
    // and its cell joins print date and designation with ", ".
    QCOMPARE(kept, QStringList({"", "", printDate + ", Storgatan 1", "", "", "", "", ""}));
    // A marked row makes the manual's picture show the highlighted protocol.
    table->setCurrentCell(2, 0);
    Screenshot(list, QStringLiteral("alla-matvarden.png"));
}

void TestArchiveList::archiveListFindsAndOpensKeptProtocols() {
    ArchivingWindow w(1);
    // Two years of protocols in both of the journal's layouts; one PDF has been deleted since.
    QByteArray journal = OldHeader;
    // Old-layout lines put two spaces between date and time and units after each number; one gives
    // a diameter, the other sides A and B.
    journal += "2026-11-02 10:00;2010-03-01  09:41;Storgatan 1;100 mm;;;2,5 m;1,00 m2;0,1 l/s;"
               "0,50 l/s;Tät;2026-11-02 1000 Storgatan 1.pdf\r\n";
    journal += "2026-11-03 11:00;2010-03-02  09:42;Lillgatan 2;;150 mm;100 mm;2,5 m;2,00 m2;"
               "0,2 l/s;0,50 l/s;Otät vid sotlucka;2026-11-03 1100 Lillgatan 2.pdf\r\n";
    // A header in the middle of the file switches the layout for the lines after it.
    journal += NewHeader;
    journal += "2027-01-10 08:30;2010-03-03 09:43;;Storgatan 15;30;;;2,5;3,00;0,3;0,50;Ny insats;"
               "Skrivare;2027-01-10 0830 Storgatan 15.pdf\r\n";
    // The quoted remark holds both a comma and the word Storgatan, so the search below can match
    // this row by remark alone.
    journal += "2027-01-11 09:00;2010-03-04 09:44;;Kv. Eken 4;40;;;2,5;4,00;0,4;0,50;"
               "\"Storgatan 1, baksidan\";Skrivare;2027-01-11 0900 Kv. Eken 4.pdf\r\n";
    w.WriteJournal(journal);
    // Empty PDFs are made for three entries, under a subfolder named by print year; Kv. Eken 4's
    // file is left out.
    for (const char* pdf :
         {"2026/2026-11-02 1000 Storgatan 1.pdf", "2026/2026-11-03 1100 Lillgatan 2.pdf",
          "2027/2027-01-10 0830 Storgatan 15.pdf"}) {
        const QString path = w.rig.Folder() + QLatin1Char('/') + QString::fromUtf8(pdf);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QPointer<ArchiveDialog> dialog = w.Open<ArchiveDialog>("actProtokollarkiv");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->Loaded());
    auto* table = dialog->findChild<QTableView*>("tblProtokoll");
    const QAbstractItemModel* model = table->model();
    // The file lists oldest first, yet the view sorts by print time newest first across both
    // layouts.
    QCOMPARE(Column(model, KeptProtocolList::Printed),
             QStringList(
                 {"2027-01-11 09:00", "2027-01-10 08:30", "2026-11-03 11:00", "2026-11-02 10:00"}));
    // Row 2 is Lillgatan 2: the doubled space collapses to one, and "0,2 l/s" shows as the bare
    // number "0,2".
    QCOMPARE(Cell(model, 2, KeptProtocolList::MeasTime), QStringLiteral("2010-03-02 09:42"));
    QCOMPARE(Cell(model, 2, KeptProtocolList::Flode), QStringLiteral("0,2"));
    QCOMPARE(Cell(model, 2, KeptProtocolList::Anm), QStringLiteral("Otät vid sotlucka"));
    // Row 0 is Kv. Eken 4, whose PDF was never made, so the cell shows the missing-file text
    // instead of a name.
    QCOMPARE(Cell(model, 0, KeptProtocolList::Pdf), KeptProtocolList::PdfMissingText);
    QCOMPARE(Cell(model, 1, KeptProtocolList::Pdf),
             QStringLiteral("2027-01-10 0830 Storgatan 15.pdf"));
    {
        // The picture shows an operator's folder, the same in every run, not the test's own.
        auto* folder = dialog->findChild<QLineEdit*>("txtArchiveFolder");
        // The real folder is put back after the picture so the opening steps below still see the
        // test's own archive.
        const QString testFolder = folder->text();
        folder->setText(QStringLiteral("/home/operator/Dokument/Läckageprovning"));
        Screenshot(dialog, QStringLiteral("protokollarkiv-lista.png"));
        folder->setText(testFolder);
    }

    // Typed into the search box, as the operator types: designation or remark.
    auto* search = dialog->findChild<QLineEdit*>("txtSok");
    // Focus may be nowhere when the test window is not active, so only focus on another widget
    // fails.
    QVERIFY(search->hasFocus() || QApplication::focusWidget() == nullptr);
    // "Storgatan" keeps Storgatan 15 and Storgatan 1 by designation and Kv. Eken 4 by its remark,
    // still newest first; Lillgatan 2 drops out.
    QTest::keyClicks(search, QStringLiteral("Storgatan"));
    QCOMPARE(Column(model, KeptProtocolList::Fastighet),
             QStringList({"Kv. Eken 4", "Storgatan 15", "Storgatan 1"}));
    // (The first row marked is Eken's, whose PDF is gone: the line says that too.)
    QVERIFY(dialog->findChild<QLabel*>("lblArkivStatus")
                ->text()
                .startsWith(QStringLiteral("3 av 4 sparade protokoll ")));
    // The box now reads "Storgatan 15", which neither "Storgatan 1" nor Eken's remark contains.
    QTest::keyClicks(search, QStringLiteral(" 15"));
    QCOMPARE(Column(model, KeptProtocolList::Fastighet), QStringList({"Storgatan 15"}));
    search->clear();
    // "2026-11" is in neither designation nor remark, yet it keeps the two protocols printed that
    // month, so the search reaches other columns too.
    QTest::keyClicks(search, QStringLiteral("2026-11"));
    QCOMPARE(Column(model, KeptProtocolList::Fastighet),
             QStringList({"Lillgatan 2", "Storgatan 1"}));

    // Enter in the search box goes to the list, and there opens the row marked; Öppna the row
    // marked.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), table);
    QVERIFY(w.opener.opened.isEmpty());
    // Return in the list opens the current row, the first after filtering, under folder/year/file
    // name.
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(w.opener.opened,
             QStringList({w.rig.Folder() + "/2026/2026-11-03 1100 Lillgatan 2.pdf"}));
    // In the filtered view row 1 is Storgatan 1.
    table->selectRow(1);
    dialog->findChild<QPushButton*>("cmdOpenPdf")->click();
    QCOMPARE(w.opener.opened.last(), w.rig.Folder() + "/2026/2026-11-02 1000 Storgatan 1.pdf");
    // Show-in-folder is recorded apart from opening, so opened keeps its two entries.
    dialog->findChild<QPushButton*>("cmdShowInFolder")->click();
    QCOMPARE(w.opener.shown,
             QStringList({w.rig.Folder() + "/2026/2026-11-02 1000 Storgatan 1.pdf"}));

    // A protocol whose PDF is gone says so and opens nothing.
    search->clear();
    // Any case.
    QTest::keyClicks(search, QStringLiteral("eken"));
    dialog->findChild<QPushButton*>("cmdOpenPdf")->click();
    QCOMPARE(w.opener.opened.size(), 2);
    QVERIFY(dialog->findChild<QLabel*>("lblArkivStatus")
                ->text()
                .startsWith(QStringLiteral("PDF-filen finns inte längre")));

    // Escape in the search box closes the dialog; the QPointer turns null once it is deleted.
    QTest::keyClick(search, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
    // The journal is compared byte for byte, both headers and the quoted remark included, since
    // the list only reads it.
    QCOMPARE(Contents(w.rig.Journal()), journal);
}

void TestArchiveList::settingsStayInTheSameWindow() {
    ArchivingWindow w(1);
    QPointer<ArchiveDialog> dialog = w.Open<ArchiveDialog>("actProtokollarkiv");
    QTRY_VERIFY(dialog->Loaded());
    // With no journal, the status names the folder in native separators.
    QCOMPARE(dialog->findChild<QLabel*>("lblArkivStatus")->text(),
             QStringLiteral("Inga sparade protokoll i %1.")
                 .arg(QDir::toNativeSeparators(w.rig.Folder())));
    // Every visible control reachable by Tab needs an accessible name; scroll bars, header views
    // and widgets inside scroll-area viewports are skipped, and a failure names the control's
    // object name.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (control->focusPolicy() & Qt::TabFocus && !control->inherits("QScrollBar") &&
            control->parentWidget() != nullptr &&
            !control->parentWidget()->inherits("QAbstractScrollArea") &&
            !control->inherits("QHeaderView") && control->isVisibleTo(dialog)) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
    }
    // Unticking alone changes nothing; the archive's settings change only once the save button is
    // clicked.
    dialog->findChild<QCheckBox*>("chkKeepCopies")->setChecked(false);
    dialog->findChild<QPushButton*>("cmdSparaInstallningar")->click();
    QTRY_VERIFY(!w.rig.archive->Settings().KeepCopies());
    // Closing afterwards must not undo the saved setting.
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(!w.rig.archive->Settings().KeepCopies());
}

// A protocol printed while its folder has gone (a file stands where it was): Protokollarkiv says
// how many wait, for which folder and why, and sends them where the operator says.
void TestArchiveList::waitingProtocolsGoWhereTheOperatorSays() {
    ArchivingWindow w(1);
    // A plain file takes the archive folder's path, so the folder cannot be created and the
    // protocol must wait.
    QFile planted(w.rig.Folder());
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();
    const print::ProtocolFields fields = RoundFlue(QStringLiteral("Kv. Väntan"));
    const QDateTime printedAt(QDate(2026, 12, 13), QTime(9, 42));
    // Keep reports a journal error here rather than failing silently.
    QVERIFY(!w.rig.archive
                 ->Keep({print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
                         print::DefaultPageGeometry(), QStringLiteral("utskrivet")})
                 .journalError.isEmpty());

    QPointer<ArchiveDialog> dialog = w.Open<ArchiveDialog>("actProtokollarkiv");
    auto* panel = dialog->findChild<WaitingProtocols*>();
    QVERIFY(panel != nullptr);
    QTRY_VERIFY(panel->isVisible());
    QVERIFY2(panel->Text().startsWith(QStringLiteral("1 protokoll väntar på att sparas i ") +
                                      QDir::toNativeSeparators(w.rig.Folder()) +
                                      QStringLiteral(". Mappen finns inte längre")),
             qPrintable(panel->Text()));
    auto* choose = panel->findChild<QPushButton*>("cmdChooseWaitingFolder");
    QVERIFY(choose->isVisible());

    const QString elsewhere = w.rig.dir.filePath(QStringLiteral("Annan mapp"));
    QString asked;
    // The chooser is replaced: it records which folder was reported gone and answers with the new
    // folder in native separators, which the panel must accept.
    panel->chooseFolder = [&](QWidget*, const QString& gone) {
        asked = gone;
        return QDir::toNativeSeparators(elsewhere);
    };
    choose->click();
    QCOMPARE(asked, w.rig.Folder());
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(w.rig.Waiting(), QStringList());
    // The new folder's journal holds exactly the waiting protocol, and its PDF begins with the PDF
    // header bytes.
    const std::vector<archive::JournalEntry> kept = archive::ReadAllJournals(elsewhere).entries;
    QCOMPARE(kept.size(), std::size_t{1});
    QCOMPARE(kept[0].fastighet, QStringLiteral("Kv. Väntan"));
    QVERIFY(Contents(archive::PdfPathOf(elsewhere, kept[0])).startsWith("%PDF-"));
}

// At the start, protocols waiting for a journal that cannot be written (a folder stands where it
// should be) are shown in a window of their own with the reason; "Försök igen", once the fault
// is mended, saves them and the window goes.
void TestArchiveList::waitingProtocolsAreShownAtTheStart() {
    ArchivingWindow w(1);
    // A directory takes the journal's path, so the journal cannot be written although the folder
    // exists.
    QVERIFY(QDir().mkpath(w.rig.Journal()));
    const print::ProtocolFields fields = RoundFlue(QStringLiteral("Kv. Start"));
    const QDateTime printedAt(QDate(2026, 12, 13), QTime(9, 42));
    w.rig.archive->Keep({print::ComposeProtocolPage(fields, printedAt.date()), fields, printedAt,
                         print::DefaultPageGeometry(), QStringLiteral("utskrivet")});
    QCOMPARE(w.rig.Waiting().size(), 1);

    RecordingHelp help;
    WaitingProtocols::ShowAtStart(w.f.form.get(), *w.rig.archive, help);
    QPointer<QDialog> shown;
    QTRY_VERIFY((shown = w.f.form->findChild<QDialog*>("dlgWaitingProtocols")) != nullptr &&
                shown->isVisible());
    // F1 in the start window opens the manual chapter on waiting protocols through the recording
    // help.
    QTest::keyClick(shown, Qt::Key_F1);
    QCOMPARE(help.opened, QStringList{ManualChapterPath(QCoreApplication::applicationDirPath(),
                                                        ManualChapter::WaitingProtocols)});
    auto* panel = shown->findChild<WaitingProtocols*>();
    QVERIFY2(panel->Text().contains(QStringLiteral("Orsak: ")), qPrintable(panel->Text()));
    // The folder still exists, so the choose-folder button stays hidden; only retrying makes
    // sense.
    QVERIFY(!panel->findChild<QPushButton*>("cmdChooseWaitingFolder")->isVisible());

    // Removing the directory lets the journal be written on the retry.
    QVERIFY(QDir().rmdir(w.rig.Journal()));
    panel->findChild<QPushButton*>("cmdTryAgain")->click();
    QTRY_VERIFY(shown == nullptr || !shown->isVisible());
    QCOMPARE(w.rig.Waiting(), QStringList());
    // Two rows, the header and the saved protocol's line, show the retry wrote the one waiting
    // protocol.
    QCOMPARE(ReadCsv(Contents(w.rig.Journal())).size(), 2);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestArchiveList)
#include "tst_archivelist.moc"
