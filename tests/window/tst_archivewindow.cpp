// "Protokollarkiv" as an operator uses it: a list first, closed with Stäng; Enter opens a PDF only
// from the list; what happened to the paper shown and filtered; columns sorted by a click (numbers
// as numbers); a gone PDF said in its row and to a screen reader; the count in correct Swedish;
// the settings saved by their own button after the new folder was tried, the list then showing
// the new folder and saying where the earlier protocols stayed. Run again on a 1280×800 screen at
// 150 % (QT_SCALE_FACTOR=1.5), where every button must be on the screen; that run saves a
// screenshot into the build tree.

#include "ArchiveDialog.h"
#include "ArchiveSettings.h"
#include "KeptProtocolList.h"
#include "RecordingOpener.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The journal's header line: fourteen semicolon-separated column names ending in CRLF, matching
// the fourteen fields Row writes.
const QByteArray Header =
    "\xEF\xBB\xBFUtskriven;Tidpunkt för mätning;Meddelande;Fastighetsbeteckning;Diameter (mm);"
    "Sida A (mm);Sida B (mm);Skorstenslängd (m);Skorstensarea (m2);Läckflöde (l/s);"
    "Flödesgräns (l/s);Anmärkning;Utskrift;PDF-fil\r\n";

// Fills the fields in header order: the print time, a fixed measurement time, an empty message,
// the property, fixed sizes with the unused sides left empty, the leak flow, a limit, an empty
// remark, the paper outcome and the PDF name; numbers use a decimal comma.
QByteArray Row(const char* printed, const char* fastighet, const char* flode, const char* paper,
               const char* pdf) {
    return QByteArray(printed) + ";2026-11-01 10:00;;" + fastighet + ";200;;;2,5;12,34;" + flode +
           ";0,50;;" + paper + ";" + pdf + "\r\n";
}

struct ArchiveWindow {
    // Settings paths are redirected into the temporary folder before any QSettings exists, since
    // QSettings reads them when constructed.
    ArchiveWindow() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
        qsettings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("lackprov"), QStringLiteral("lackprov"));
        settings = std::make_unique<archive::ArchiveSettings>(*qsettings);
        // The default archive folder lies inside the temporary folder, so each test starts from
        // its own empty archive.
        settings->SetFolder(Folder());
    }
    QString Folder() const { return dir.filePath(QStringLiteral("Läckageprovning")); }
    // Writes the journal protokoll.csv at the folder's top, overwriting any earlier one, and empty
    // PDF files beneath the 2026 subfolder; only names listed in pdfs get a file on disk.
    void Write(const QString& folder, const QByteArray& rows, const QStringList& pdfs = {}) {
        QDir().mkpath(folder + QStringLiteral("/2026"));
        QFile journal(folder + QStringLiteral("/protokoll.csv"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(Header + rows);
        for (const QString& pdf : pdfs) {
            QFile file(folder + QStringLiteral("/2026/") + pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // Makes a fresh dialog each call and waits, up to qWaitFor's default timeout, until it has
    // read the journal; a timeout returns nullptr so QVERIFY(w.Open()) fails instead of reading an
    // empty list.
    ArchiveDialog* Open() {
        dialog = std::make_unique<ArchiveDialog>(*settings, opener);
        dialog->show();
        if (!QTest::qWaitFor([this] { return dialog->Loaded(); })) {
            return nullptr;
        }
        return dialog.get();
    }
    template <typename T = QWidget> T* Control(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QString Status() const { return Control<QLabel>("lblArkivStatus")->text(); }
    // Reads through the view's model, so the cells come in the order and filtering the window
    // shows.
    QStringList Column(int column) const {
        const QAbstractItemModel* model = Control<QTableView>("tblProtokoll")->model();
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row) {
            cells << model->index(row, column).data().toString();
        }
        return cells;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> qsettings;
    std::unique_ptr<archive::ArchiveSettings> settings;
    RecordingOpener opener;
    // Declared last so it is destroyed before the settings and opener it was given.
    std::unique_ptr<ArchiveDialog> dialog;
};

// Flows of 2,5, 10,25 and 0,75 sort differently as text than as numbers; one paper outcome is
// printed and two are not.
const QByteArray ThreeRows =
    Row("2026-11-01 10:00", "Storgatan 1", "2,5", "utskrivet på Kontoret",
        "2026-11-01 1000 Storgatan 1.pdf") +
    Row("2026-11-02 11:00", "Lillgatan 2", "10,25", "ingen skrivare",
        "2026-11-02 1100 Lillgatan 2.pdf") +
    Row("2026-11-03 12:00", "Kv. Eken 4", "0,75", "utskriften kunde inte startas på Kontoret",
        "2026-11-03 1200 Kv. Eken 4.pdf");

const QStringList ThreePdfs = {"2026-11-01 1000 Storgatan 1.pdf", "2026-11-02 1100 Lillgatan 2.pdf",
                               "2026-11-03 1200 Kv. Eken 4.pdf"};

} // namespace

class TestArchiveWindow : public QObject {
    Q_OBJECT
private slots:
    void countsInSwedish_data();
    void countsInSwedish();
    void paperOutcomeShownAndFiltered();
    void paperOfAnotherHandIsShownAsItStands();
    void columnsSortByClicking();
    void enterOpensOnlyFromTheList();
    void gonePdfSaidInItsRowAndToAScreenReader();
    void settingsSavedByTheirOwnButtonAfterTheFolderIsTried();
    void fitsTheScreen();
};

// The status uses the singular "sparat" for one and "sparade" otherwise, and "X av Y" once a
// search hides rows; the total Y decides the word, as in "0 av 1 sparat protokoll".
void TestArchiveWindow::countsInSwedish_data() {
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("status");
    QTest::newRow("one") << Row("2026-11-01 10:00", "Storgatan 1", "2,5", "utskrivet", "")
                         << QString() << "1 sparat protokoll";
    QTest::newRow("three") << ThreeRows << QString() << "3 sparade protokoll";
    QTest::newRow("one of three") << ThreeRows << "eken"
                                  << "1 av 3 sparade protokoll";
    QTest::newRow("none of one") << Row("2026-11-01 10:00", "Storgatan 1", "2,5", "utskrivet", "")
                                 << "eken"
                                 << "0 av 1 sparat protokoll";
}

void TestArchiveWindow::countsInSwedish() {
    QFETCH(QByteArray, rows);
    QFETCH(QString, search);
    QFETCH(QString, status);
    ArchiveWindow w;
    // Writing ThreePdfs for every row keeps the setup the same; the count depends only on the
    // journal's rows.
    w.Write(w.Folder(), rows, ThreePdfs);
    QVERIFY(w.Open());
    // An empty search string types nothing, leaving the list unfiltered.
    QTest::keyClicks(w.Control("txtSok"), search);
    QCOMPARE(w.Status(), status);
}

void TestArchiveWindow::paperOutcomeShownAndFiltered() {
    ArchiveWindow w;
    w.Write(w.Folder(), ThreeRows, ThreePdfs);
    QVERIFY(w.Open());
    // Rows come newest first, so Eken's row leads; outcomes that did not reach paper are prefixed
    // "Ej utskrivet: ", and the printed text starts with a capital.
    QCOMPARE(w.Column(KeptProtocolList::Paper),
             QStringList({"Ej utskrivet: utskriften kunde inte startas på Kontoret",
                          "Ej utskrivet: ingen skrivare", "Utskrivet på Kontoret"}));
    // Shown next to the print date.
    auto* header = w.Control<QTableView>("tblProtokoll")->horizontalHeader();
    // The Paper column has been moved in the header so it sits visually right after the print
    // date.
    QCOMPARE(header->visualIndex(KeptProtocolList::Paper), KeptProtocolList::Printed + 1);

    // The check box keeps only rows not printed, which leaves Eken and Lillgatan, still newest
    // first.
    w.Control<QCheckBox>("chkEjUtskrivna")->click();
    QCOMPARE(w.Column(KeptProtocolList::Fastighet), QStringList({"Kv. Eken 4", "Lillgatan 2"}));
    QCOMPARE(w.Status(), QStringLiteral("2 av 3 sparade protokoll"));
    // With the search too.
    QTest::keyClicks(w.Control("txtSok"), QStringLiteral("lill"));
    QCOMPARE(w.Column(KeptProtocolList::Fastighet), QStringList({"Lillgatan 2"}));
    // Clearing the box while the search stays still shows only the matching row.
    w.Control<QCheckBox>("chkEjUtskrivna")->click();
    QCOMPARE(w.Column(KeptProtocolList::Fastighet), QStringList({"Lillgatan 2"}));
    w.Control<QLineEdit>("txtSok")->clear();
    // With both filters gone, all three rows return.
    QCOMPARE(w.Column(KeptProtocolList::Fastighet).size(), 3);
}

// A paper text in none of the forms above is shown with a capital first letter and is not counted
// as unprinted, so the filter hides it.
void TestArchiveWindow::paperOfAnotherHandIsShownAsItStands() {
    ArchiveWindow w;
    w.Write(w.Folder(), Row("2026-11-01 10:00", "Storgatan 1", "2,5", "skrivaren på kontoret", ""));
    QVERIFY(w.Open());
    QCOMPARE(w.Column(KeptProtocolList::Paper), QStringList({"Skrivaren på kontoret"}));
    w.Control<QCheckBox>("chkEjUtskrivna")->click();
    QCOMPARE(w.Column(KeptProtocolList::Paper), QStringList());
}

void TestArchiveWindow::columnsSortByClicking() {
    ArchiveWindow w;
    w.Write(w.Folder(), ThreeRows, ThreePdfs);
    QVERIFY(w.Open());
    auto* table = w.Control<QTableView>("tblProtokoll");
    // Newest first until a column is clicked.
    QCOMPARE(w.Column(KeptProtocolList::Fastighet),
             QStringList({"Kv. Eken 4", "Lillgatan 2", "Storgatan 1"}));
    // Clicks at the middle of the section inside the header's viewport, as a user's click would,
    // so the header's own sorting runs.
    const auto clickHeader = [table](int column) {
        QHeaderView* header = table->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // A leak flow of 10,25 is the largest, not the smallest as the text "10" would be.
    clickHeader(KeptProtocolList::Flode);
    QCOMPARE(w.Column(KeptProtocolList::Flode), QStringList({"0,75", "2,5", "10,25"}));
    clickHeader(KeptProtocolList::Flode);
    QCOMPARE(w.Column(KeptProtocolList::Flode), QStringList({"10,25", "2,5", "0,75"}));
    clickHeader(KeptProtocolList::Fastighet);
    QCOMPARE(w.Column(KeptProtocolList::Fastighet),
             QStringList({"Kv. Eken 4", "Lillgatan 2", "Storgatan 1"}));
    // Öppna opens the row marked in the sorted list.
    table->selectRow(2);
    w.Control<QPushButton>("cmdOpenPdf")->click();
    QCOMPARE(w.opener.opened,
             QStringList({w.Folder() + QStringLiteral("/2026/2026-11-01 1000 Storgatan 1.pdf")}));
}

void TestArchiveWindow::enterOpensOnlyFromTheList() {
    ArchiveWindow w;
    w.Write(w.Folder(), ThreeRows, ThreePdfs);
    ArchiveDialog* dialog = w.Open();
    QVERIFY(dialog);
    auto* search = w.Control<QLineEdit>("txtSok");
    auto* table = w.Control<QTableView>("tblProtokoll");
    // The search box holds the focus once the window opens.
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClick(search, Qt::Key_Return);
    // Return in the search box only moves focus to the list and opens nothing.
    QCOMPARE(QApplication::focusWidget(), table);
    QVERIFY(w.opener.opened.isEmpty());
    // From the first row, Down marks Lillgatan 2, the second newest, whose PDF Return then opens.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(w.opener.opened,
             QStringList({w.Folder() + QStringLiteral("/2026/2026-11-02 1100 Lillgatan 2.pdf")}));

    // Enter in the settings opens nothing and saves nothing, and the window stays.
    w.Control<QTabWidget>("tabArkiv")->setCurrentIndex(1);
    auto* folder = w.Control<QLineEdit>("txtArchiveFolder");
    folder->setFocus();
    folder->setText(w.dir.filePath(QStringLiteral("Annan")));
    // Return in the folder box must not reach a default button: the opener list, the saved folder
    // and the window's visibility stay as they were.
    QTest::keyClick(folder, Qt::Key_Return);
    QCOMPARE(w.opener.opened.size(), 1);
    QCOMPARE(w.settings->Folder(), w.Folder());
    QVERIFY(dialog->isVisible());

    // Stäng closes; nothing changed.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // A single button in the box means Stäng is the only way the box offers to leave.
    QCOMPARE(buttons->buttons().size(), 1);
    QCOMPARE(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("Stäng"));
    buttons->button(QDialogButtonBox::Close)->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.settings->Folder(), w.Folder());
}

void TestArchiveWindow::gonePdfSaidInItsRowAndToAScreenReader() {
    ArchiveWindow w;
    // Storgatan's PDF is there; Eken's is gone; Lillgatan's was never saved.
    w.Write(w.Folder(),
            Row("2026-11-01 10:00", "Storgatan 1", "2,5", "utskrivet",
                "2026-11-01 1000 Storgatan 1.pdf") +
                Row("2026-11-02 11:00", "Lillgatan 2", "2,5", "utskrivet", "") +
                Row("2026-11-03 12:00", "Kv. Eken 4", "2,5", "utskrivet",
                    "2026-11-03 1200 Kv. Eken 4.pdf"),
            {"2026-11-01 1000 Storgatan 1.pdf"});
    QVERIFY(w.Open());
    // Newest first: Eken names a PDF that is not on disk, Lillgatan names none, and Storgatan's
    // file exists and is shown by name.
    QCOMPARE(w.Column(KeptProtocolList::Pdf),
             QStringList({KeptProtocolList::PdfMissingText, KeptProtocolList::NoPdfText,
                          "2026-11-01 1000 Storgatan 1.pdf"}));
    auto* table = w.Control<QTableView>("tblProtokoll");
    // Every cell of the row tells a screen reader, wherever it stands in the row.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(table);
    QVERIFY(list != nullptr && list->tableInterface() != nullptr);
    // The gone PDF's note must reach a screen reader from cells other than the PDF cell, here the
    // print date and property of row 0, Eken's row.
    for (int column : {int(KeptProtocolList::Printed), int(KeptProtocolList::Fastighet)}) {
        QAccessibleInterface* gone = list->tableInterface()->cellAt(0, column);
        QVERIFY(gone != nullptr);
        QCOMPARE(gone->text(QAccessible::Description), KeptProtocolList::PdfMissingText);
        QAccessibleInterface* there = list->tableInterface()->cellAt(2, column);
        // Storgatan's row, whose file exists, carries no description.
        QCOMPARE(there->text(QAccessible::Description), QString());
    }
    // Marking the row says it in the status line, whose accessible name follows.
    table->selectRow(0);
    QCOMPARE(w.Status(),
             QStringLiteral("3 sparade protokoll PDF-filen för det markerade protokollet "
                            "finns inte längre."));
    QCOMPARE(w.Control<QLabel>("lblArkivStatus")->accessibleName(), w.Status());
    table->selectRow(2);
    // Marking a row whose PDF exists puts the status back to the plain count.
    QCOMPARE(w.Status(), QStringLiteral("3 sparade protokoll"));
}

void TestArchiveWindow::settingsSavedByTheirOwnButtonAfterTheFolderIsTried() {
    ArchiveWindow w;
    w.Write(w.Folder(), ThreeRows, ThreePdfs);
    const QString elsewhere = w.dir.filePath(QStringLiteral("Delad/Protokoll"));
    // A second archive with its own one-row journal, to which the settings are switched further
    // down.
    w.Write(elsewhere, Row("2026-12-01 08:00", "Nya gatan 9", "1,0", "utskrivet", ""));
    // A file where a folder is asked for.
    const QString planted = w.dir.filePath(QStringLiteral("en fil"));
    QFile file(planted);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(w.Open());
    auto* folder = w.Control<QLineEdit>("txtArchiveFolder");
    auto* save = w.Control<QPushButton>("cmdSparaInstallningar");
    auto* said = w.Control<QLabel>("lblInstallningStatus");

    // The path is typed in native form, as an operator would enter it.
    folder->setText(QDir::toNativeSeparators(planted));
    save->click();
    // QTRY_VERIFY polls, because the folder check may answer after click() returns.
    QTRY_VERIFY(said->text().startsWith(QStringLiteral("Mappen ")));
    QVERIFY2(said->text().contains(QStringLiteral("det är en fil, inte en mapp")),
             qPrintable(said->text()));
    // A refused folder leaves the saved folder and the three listed rows as they were.
    QCOMPARE(w.settings->Folder(), w.Folder());
    QCOMPARE(w.Column(KeptProtocolList::Fastighet).size(), 3);

    folder->clear();
    save->click();
    // An empty folder box is answered without polling, before any folder is tried.
    QVERIFY(said->text().startsWith(QStringLiteral("Skriv eller välj en mapp")));
    QCOMPARE(w.settings->Folder(), w.Folder());

    folder->setText(QDir::toNativeSeparators(elsewhere));
    save->click();
    // Success names the earlier folder, so the operator learns where older protocols stayed.
    QTRY_VERIFY(said->text().startsWith(QStringLiteral("Sparat")));
    QCOMPARE(w.settings->Folder(), elsewhere);
    QVERIFY2(said->text().contains(QDir::toNativeSeparators(w.Folder())), qPrintable(said->text()));
    // The list now reads the new folder, and says where the earlier ones are.
    QTRY_COMPARE(w.Column(KeptProtocolList::Fastighet), QStringList({"Nya gatan 9"}));
    QVERIFY2(w.Status().startsWith(QStringLiteral("1 sparat protokoll Protokollen som sparades "
                                                  "tidigare ligger kvar i ")),
             qPrintable(w.Status()));
    QVERIFY(w.Status().contains(QDir::toNativeSeparators(w.Folder())));
    // The folder was tried with a file that is gone again.
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList({"protokoll.csv"}));

    // Turning copies off needs no folder check, and is saved at once.
    w.Control<QCheckBox>("chkKeepCopies")->setChecked(false);
    save->click();
    QCOMPARE(said->text(), QStringLiteral("Sparat. Inga kopior sparas av protokollen."));
    QVERIFY(!w.settings->KeepCopies());
}

void TestArchiveWindow::fitsTheScreen() {
    ArchiveWindow w;
    w.Write(w.Folder(), ThreeRows, ThreePdfs);
    ArchiveDialog* dialog = w.Open();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // availableGeometry leaves out areas such as taskbars, so a button inside it is fully
    // reachable.
    const QRect screen = dialog->screen()->availableGeometry();
    auto* tabs = w.Control<QTabWidget>("tabArkiv");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        // The short wait lets the newly shown tab lay out before button positions are read.
        QTest::qWait(50);
        // Only visible buttons count; buttons on hidden tabs are checked when their tab is
        // current.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            // The button's rectangle in screen coordinates, compared with the screen's available
            // area.
            const QRect on(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(screen.contains(on),
                     qPrintable(button->text() + " at " + QString::number(on.x()) + "," +
                                QString::number(on.y())));
        }
        // For a look at the run: the whole screen, with the window on it.
        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        const QString name = QStringLiteral(LACKPROV_TEST_BINARY_DIR
                                            "/test-screenshots/protokollarkiv-%1x%2-%3-%4.png")
                                 .arg(qRound(screen.width() * scale))
                                 .arg(qRound(screen.height() * scale))
                                 .arg(qRound(scale * 100))
                                 .arg(tab);
        QDir().mkpath(QFileInfo(name).absolutePath());
        // grabWindow(0) grabs the whole screen rather than one window, so the picture shows where
        // the dialog sits on it.
        QVERIFY(dialog->screen()->grabWindow(0).save(name));
        qInfo().noquote() << "screenshot:" << name;
    }
}

QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
