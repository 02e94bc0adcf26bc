// "Om Läckageprovning" and the manual: what the About window tells, where the program looks for
// its manual and its licence notices, and that F1 and the About window's button open them.

#include "AboutDialog.h"
#include "HelpFiles.h"
#include "WindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Records each path it is asked to open, so tests can check which help file would have been shown
// without opening anything.
class RecordedFiles final : public HelpFiles {
public:
    void Open(QWidget* /*parent*/, const QString& path) override { opened.append(path); }
    QStringList opened;
};

QAction* Action(const WindowFixture& f, const char* name) {
    return f.form->findChild<QAction*>(QString::fromLatin1(name));
}

// Creates the parent folders and an empty file; QVERIFY inside this helper returns only from the
// helper, but the failure is still recorded.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void aboutTellsVersionBackendAndArchive();
    void aboutIsInTheContextMenu();
    void noticesButtonOpensTheNotices();
    void enterClosesCopyCopiesOmQtShowsQt();
    void f1OpensTheBuiltManual();
    void placesLookedAt_data();
    void placesLookedAt();
};

void TestAbout::aboutTellsVersionBackendAndArchive() {
    WindowFixture f;
    RecordedFiles files;
    const QString backend = QStringLiteral("FTDI:s drivrutin (libftd2xx.so), version 2.12.36");
    // The facts must be set before the About action fires, since the window builds its text from
    // them.
    f.form->SetProgramFacts({backend}, files);
    Action(f, "actOm")->trigger();

    // The About window is found as a child of the form, which the single-window check further down
    // also relies on.
    auto* about = f.form->findChild<AboutDialog*>();
    QVERIFY(about != nullptr);
    QCOMPARE(about->windowTitle(), QStringLiteral("Om Läckageprovning"));
    auto* label = about->findChild<QLabel*>(QStringLiteral("lblAboutText"));
    QVERIFY(label != nullptr);
    const QString text = label->text();
    // The version macro is a string literal joined onto the literal at compile time.
    QVERIFY2(text.contains(QStringLiteral("Version " LACKPROV_TEST_VERSION)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Anslutning till instrumentet: ") + backend),
             qPrintable(text));
    // The fixture's window keeps no copies.
    QVERIFY2(text.contains(QStringLiteral("Protokollarkiv: kopior sparas inte")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Lesser General Public License")), qPrintable(text));
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));

    // A window that keeps copies names their folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/Läckageprovning");
    // Built directly with a folder, to see the text of a window that keeps copies without
    // reconfiguring the fixture.
    const AboutDialog keeping({backend}, folder, files);
    // The folder is expected in native form, so on Windows its slashes appear as backslashes.
    QVERIFY2(keeping.Text().contains(QStringLiteral("Protokollarkiv: ") +
                                     QDir::toNativeSeparators(folder)),
             qPrintable(keeping.Text()));

    // A second request brings no second window.
    Action(f, "actOm")->trigger();
    // Exactly one About window among the form's children means the second trigger reused the first
    // window.
    QCOMPARE(f.form->findChildren<AboutDialog*>().size(), 1);
    QVERIFY(files.opened.isEmpty());
}

void TestAbout::aboutIsInTheContextMenu() {
    WindowFixture f;
    // With this policy the form's own actions list is its right-click menu, so listing actions()
    // lists the menu.
    QCOMPARE(f.form->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList entries;
    for (const QAction* action : f.form->actions()) {
        // Removing '&' strips the mnemonic marker, so "&Om Läckageprovning…" compares as "Om
        // Läckageprovning…".
        entries.append(action->text().remove(QLatin1Char('&')));
    }
    QVERIFY2(entries.contains(QStringLiteral("Om Läckageprovning…")),
             qPrintable(entries.join('|')));
    QVERIFY2(entries.contains(QStringLiteral("Bruksanvisning")), qPrintable(entries.join('|')));
    QCOMPARE(Action(f, "actBruksanvisning")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestAbout::noticesButtonOpensTheNotices() {
    WindowFixture f;
    RecordedFiles files;
    f.form->SetProgramFacts({QStringLiteral("Systemets serieport")}, files);
    Action(f, "actOm")->trigger();
    auto* button = f.form->findChild<QPushButton*>(QStringLiteral("cmdLicenser"));
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("&Licenser för ingående programvara"));
    button->click();
    // Expects the same path NoticesPath resolves for the running program's folder, the lookup
    // checked case by case in placesLookedAt.
    QCOMPARE(files.opened, QStringList{NoticesPath(QCoreApplication::applicationDirPath())});
}

void TestAbout::enterClosesCopyCopiesOmQtShowsQt() {
    WindowFixture f;
    RecordedFiles files;
    f.form->SetProgramFacts({QStringLiteral("Systemets serieport")}, files);
    f.form->show();
    Action(f, "actOm")->trigger();
    QPointer<AboutDialog> about = f.form->findChild<AboutDialog*>();
    // The window must be exposed before focus and key clicks behave as they would for a user.
    QVERIFY(QTest::qWaitForWindowExposed(about.data()));
    // The year of the build, and Qt's own notice beside the program's.
    const QString text = about->Text();
    QVERIFY2(text.contains(QStringLiteral("© 2025")), qPrintable(text));
    const QString year = QString::number(QDate::currentDate().year());
    // When the current year is later than the build year, the notice must show a range running
    // from the build year to the current year.
    QVERIFY2(year == QStringLiteral("2025") || text.contains(QStringLiteral("2025-") + year),
             qPrintable(text));
    // qVersion gives the Qt version loaded at run time, which is what the notice must name.
    QVERIFY2(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()) +
                           QStringLiteral(", © The Qt Company Ltd.")),
             qPrintable(text));

    // Kopiera puts the whole text on the clipboard.
    QGuiApplication::clipboard()->clear();
    about->findChild<QPushButton*>(QStringLiteral("cmdKopiera"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // Om Qt… shows Qt's own box.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("Om Qt"));
        box->close();
    });
    about->findChild<QPushButton*>(QStringLiteral("cmdOmQt"))->click();

    // Stäng has the focus, so Enter closes, and opens nothing.
    QCOMPARE(about->focusWidget(), about->findChild<QPushButton*>(QStringLiteral("cmdStang")));
    QTest::keyClick(about->focusWidget(), Qt::Key_Return);
    // The QPointer turns null if closing deleted the window, so either a deleted or a hidden
    // window passes.
    QTRY_VERIFY(!about || !about->isVisible());
    QVERIFY(files.opened.isEmpty());
}

void TestAbout::f1OpensTheBuiltManual() {
    WindowFixture f;
    RecordedFiles files;
    // An empty list of backends is enough here, since only the manual's path matters.
    f.form->SetProgramFacts({}, files);
    f.form->show();
    f.form->activateWindow();
    // Key clicks are delivered through the active window, so the form must be active before F1 is
    // sent.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));

    // Pressed while typing the property designation: the text box leaves F1 to the window.
    auto* designation = f.Control<QPlainTextEdit>("txtFastighet");
    designation->setFocus();
    // F1 goes to the text box, so this proves the box does not swallow the key before the window's
    // shortcut.
    QTest::keyClick(designation, Qt::Key_F1);
    QCOMPARE(files.opened.size(), 1);
    // Tests run from the build tree, where the build wrote the manual and its chapters' pages.
    const QString expected = QDir::cleanPath(
        QStringLiteral(LACKPROV_TEST_BINARY_DIR "/manual/kapitel/huvudfonstret.html"));
    QCOMPARE(files.opened.first(), expected);
    QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
    // F1 reaches no instrument.
    QVERIFY(f.trace.Lines().empty());
}

// Each row lists the files present beneath a temporary root whose bin folder plays the program
// folder; installed places sit beneath bin on Windows and beside it elsewhere.
void TestAbout::placesLookedAt_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("notices");
#ifdef Q_OS_WIN
    const QString installedManual = QStringLiteral("bin/bruksanvisning/bruksanvisning.html");
    const QString installedNotices = QStringLiteral("bin/licenser");
#else
    const QString installedManual =
        QStringLiteral("share/lackprov/bruksanvisning/bruksanvisning.html");
    const QString installedNotices = QStringLiteral("share/doc/lackprov/copyright");
#endif
    const QString builtManual = QStringLiteral("manual/bruksanvisning.html");
    const QString builtNotices = QStringLiteral("LICENSE");
    // With both installed and built files present, the installed ones win.
    QTest::newRow("installed") << QStringList{installedManual, installedNotices, builtManual,
                                              builtNotices}
                               << installedManual << installedNotices;
    QTest::newRow("build tree") << QStringList{builtManual, builtNotices} << builtManual
                                << builtNotices;
    // Nothing there: the installed place, which the operator's message then names.
    QTest::newRow("neither") << QStringList{} << installedManual << installedNotices;
}

void TestAbout::placesLookedAt() {
    QFETCH(QStringList, present);
    QFETCH(QString, manual);
    QFETCH(QString, notices);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // bin is made even for the row with no files, because it is the folder passed in as the
    // program's.
    QDir().mkpath(root.filePath(QStringLiteral("bin")));
    for (const QString& file : present) {
        Touch(root.filePath(file));
    }
    const QString program = root.filePath(QStringLiteral("bin"));
    // Both lookups must return absolute paths beneath the root, e.g.
    // root/manual/bruksanvisning.html for the build-tree row.
    QCOMPARE(ManualPath(program), root.filePath(manual));
    QCOMPARE(NoticesPath(program), root.filePath(notices));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
