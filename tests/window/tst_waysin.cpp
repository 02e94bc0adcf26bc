// Every window found from the main window as a new operator looks for it: by its visible control
// (the "Alla mätvärden…" button, the Meny button and an entry's letter), by its shortcut, and by
// Shift+F10 or the menu key with the focus in a text box, which bring the window's menu rather
// than the box's copy menu; F1 in each window opens the manual at that window's chapter; and no
// accessible name of any window reads the "&" of a mnemonic. Runs offscreen and on a real X
// server with a window manager.

#include "AboutDialog.h"
#include "ArchiveDialog.h"
#include "FileOpener.h"
#include "HelpFiles.h"
#include "MeasurementListDialog.h"
#include "NumberedRecords.h"
#include "WindowFixture.h"
#include "WindowMenu.h"

#include "ProtocolArchive.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class RecordedFiles final : public HelpFiles {
public:
    void Open(QWidget* /*parent*/, const QString& path) override { opened.append(path); }
    QStringList opened;
};

class NoOpener final : public FileOpener {
public:
    void Open(const QString& /*path*/) override {}
    void ShowInFolder(const QString& /*path*/) override {}
};

// The real window with an archive in a folder of the test's own, connected to an instrument that
// holds three measurements, so that every entry can be chosen.
struct ConnectedWindow {
    ConnectedWindow() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
        settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("lackprov"), QStringLiteral("lackprov"));
        archive = std::make_unique<archive::ProtocolArchive>(*settings, dir.filePath("pending"));
        archive->Settings().SetFolder(dir.filePath("arkiv"));
        f.instrument.SetRecords(NumberedRecords(3));
        f.form = std::make_unique<Form1>(f.link, f.platform, f.printer, f.dialogs, archive.get());
        f.form->SetProgramFacts({QStringLiteral("Simulerat instrument")}, files);
        f.form->findChild<WindowMenu*>()->SetFileOpener(opener);
        f.form->show();
        f.form->activateWindow();
        f.Click("cmdAnslut");
    }
    ~ConnectedWindow() {
        for (QDialog* dialog : f.form->findChildren<QDialog*>()) {
            if (auto* list = qobject_cast<MeasurementListDialog*>(dialog)) {
                list->StopAndWait();
            }
        }
        f.form.reset();
    }
    QDialog* Open(const QString& className) const {
        for (QDialog* dialog : f.form->findChildren<QDialog*>()) {
            if (className == QLatin1String(dialog->metaObject()->className()) &&
                dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<archive::ProtocolArchive> archive;
    RecordedFiles files;
    NoOpener opener;
    WindowFixture f;
};

// Keys go in through the window system, as a keyboard's do, to the widget that has the focus.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// A window manager may leave the focus where it was at first: asked again, it gives it.
// (A dialog counts as active with its parent by Qt's rules; the keys go to the window the window
// system has given the focus.)
bool Activate(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window, 2000)) {
        // Mapped while the window manager was busy with an earlier window: mapped again.
        window->hide();
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) {
            qWarning() << "never shown:" << window;
            return false;
        }
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        window->raise();
        window->activateWindow();
        if (QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000)) {
            return true;
        }
    }
    qWarning() << "active instead:" << QApplication::activeWindow();
    return false;
}

QMenu* OpenPopup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QString ChapterPage(const QString& chapter) {
    return ManualChapterPath(QCoreApplication::applicationDirPath(), chapter);
}

// Every accessible name below the interface, with its role, as a screen reader would read it.
void CollectNames(QAccessibleInterface* node, const QString& window, QStringList& names,
                  int depth = 0) {
    if (node == nullptr || depth > 12) {
        return;
    }
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty()) {
        names << window + QStringLiteral(": ") + name;
    }
    for (int i = 0; i < node->childCount() && i < 200; ++i) {
        CollectNames(node->child(i), window, names, depth + 1);
    }
}

QStringList AccessibleNames(QWidget* window) {
    QStringList names;
    CollectNames(QAccessible::queryAccessibleInterface(window),
                 QString::fromLatin1(window->metaObject()->className()), names);
    return names;
}

} // namespace

class TestWaysIn : public QObject {
    Q_OBJECT
private slots:
    void visibleControlsBesideThePropertyBox();
    void eachWindowOpens_data();
    void eachWindowOpens();
    void rightClickOnATextBoxKeepsItsCopyMenu();
    void f1OpensEachWindowsChapter_data();
    void f1OpensEachWindowsChapter();
    void accessibleNamesHoldNoAmpersand();
    void eachLetterOnceInWhatShowsTogether();
};

void TestWaysIn::visibleControlsBesideThePropertyBox() {
    WindowFixture f;
    f.form->show();
    QVERIFY(Activate(f.form.get()));
    auto* all = f.Control<QPushButton>("cmdAllaMatvarden");
    auto* menu = f.Control<QPushButton>("cmdMeny");
    QVERIFY(all != nullptr && menu != nullptr);
    QVERIFY(all->isVisible() && menu->isVisible());
    QCOMPARE(all->text(), QStringLiteral("Alla &mätvärden…"));
    QCOMPARE(menu->text(), QStringLiteral("Me&ny"));
    // In the free room right of the property box, inside the window, clear of every other
    // control.
    const QRect property = f.Control("txtFastighet")->geometry();
    for (QPushButton* button : {all, menu}) {
        QVERIFY(button->geometry().left() > property.right());
        QVERIFY(f.form->rect().contains(button->geometry()));
        for (QWidget* other : f.form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != button && other->isVisible()) {
                QVERIFY2(!other->geometry().intersects(button->geometry()),
                         qPrintable(other->objectName()));
            }
        }
        // Its whole caption fits.
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text().remove('&')) <
                button->width() - 8);
    }
    // No measurements yet: the list cannot be chosen, and its button says so by being grey.
    QVERIFY(!all->isEnabled());
    QVERIFY(menu->isEnabled());
}

void TestWaysIn::eachWindowOpens_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("window");
    QTest::addColumn<Qt::Key>("shortcut");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::Key>("letter");
    const QString ways[] = {QStringLiteral("button"), QStringLiteral("shortcut"),
                            QStringLiteral("shift+f10"), QStringLiteral("menu key")};
    struct Window {
        const char* name;
        const char* className;
        Qt::Key shortcut;
        Qt::KeyboardModifiers modifiers;
        Qt::Key letter;
    };
    const Window windows[] = {
        {"Alla mätvärden", "MeasurementListDialog", Qt::Key_M, Qt::ControlModifier, Qt::Key_M},
        {"Protokollarkiv", "ArchiveDialog", Qt::Key_J, Qt::ControlModifier, Qt::Key_A},
        {"Om", "AboutDialog", Qt::Key_I, Qt::ControlModifier, Qt::Key_O},
        {"Bruksanvisning", "manual", Qt::Key_F1, Qt::NoModifier, Qt::Key_B},
    };
    for (const Window& w : windows) {
        for (const QString& way : ways) {
            QTest::addRow("%s by %s", w.name, qPrintable(way))
                << way << QString::fromLatin1(w.className) << w.shortcut << w.modifiers << w.letter;
        }
    }
}

void TestWaysIn::eachWindowOpens() {
    QFETCH(QString, way);
    QFETCH(QString, window);
    QFETCH(Qt::Key, shortcut);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::Key, letter);
    ConnectedWindow w;
    QVERIFY(Activate(w.f.form.get()));
    // The focus in a text box, as at start and as while typing.
    auto* box = w.f.Control<QLineEdit>("txtDia");
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);

    if (way == QLatin1String("button")) {
        if (window == QLatin1String("MeasurementListDialog")) {
            QTest::mouseClick(w.f.Control("cmdAllaMatvarden"), Qt::LeftButton);
        } else {
            QTest::mouseClick(w.f.Control("cmdMeny"), Qt::LeftButton);
            QTRY_VERIFY(OpenPopup() != nullptr);
            QCOMPARE(OpenPopup()->objectName(), QStringLiteral("mnuFonster"));
            QTest::keyClick(OpenPopup(), letter);
        }
    } else if (way == QLatin1String("shortcut")) {
        Press(w.f.form.get(), shortcut, modifiers);
    } else {
        if (way == QLatin1String("shift+f10")) {
            Press(w.f.form.get(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            Press(w.f.form.get(), Qt::Key_Menu);
        }
        // The window's menu, not the text box's copy menu.
        QTRY_VERIFY(OpenPopup() != nullptr);
        QCOMPARE(OpenPopup()->objectName(), QStringLiteral("mnuFonster"));
        QTest::keyClick(OpenPopup(), letter);
    }

    if (window == QLatin1String("manual")) {
        QTRY_COMPARE(w.files.opened, QStringList{ChapterPage(ManualChapter::MainWindow)});
    } else {
        QTRY_VERIFY2(w.Open(window) != nullptr, qPrintable(window));
        QVERIFY(w.files.opened.isEmpty());
    }
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void TestWaysIn::rightClickOnATextBoxKeepsItsCopyMenu() {
    ConnectedWindow w;
    auto* box = w.f.Control<QPlainTextEdit>("txtFastighet");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->viewport(), &click);
    QTRY_VERIFY(OpenPopup() != nullptr);
    QVERIFY(OpenPopup()->objectName() != QStringLiteral("mnuFonster"));
    QVERIFY(!OpenPopup()->actions().isEmpty());
    OpenPopup()->close();
    QVERIFY(w.files.opened.isEmpty());
}

void TestWaysIn::f1OpensEachWindowsChapter_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("chapter");
    QTest::newRow("main window") << QString() << QString() << ManualChapter::MainWindow;
    QTest::newRow("Alla mätvärden") << "actAllaMatvarden"
                                    << "MeasurementListDialog" << ManualChapter::AllMeasurements;
    QTest::newRow("Protokollarkiv") << "actProtokollarkiv"
                                    << "ArchiveDialog" << ManualChapter::Archive;
    QTest::newRow("Protokollarkiv, Inställningar")
        << "actProtokollarkiv"
        << "ArchiveDialog" << ManualChapter::ArchiveSettings;
    QTest::newRow("Om") << "actOm"
                        << "AboutDialog" << ManualChapter::About;
}

void TestWaysIn::f1OpensEachWindowsChapter() {
    QFETCH(QString, entry);
    QFETCH(QString, className);
    QFETCH(QString, chapter);
    ConnectedWindow w;
    QWidget* window = w.f.form.get();
    if (!entry.isEmpty()) {
        w.f.form->findChild<QAction*>(entry)->trigger();
        window = w.Open(className);
        QVERIFY(window != nullptr);
        if (chapter == ManualChapter::ArchiveSettings) {
            window->findChild<QTabWidget*>(QStringLiteral("tabArkiv"))->setCurrentIndex(1);
        }
    }
    QVERIFY(Activate(window));
    Press(window, Qt::Key_F1);
    const QString page = ChapterPage(chapter);
    QTRY_COMPARE(w.files.opened, QStringList{page});

    // The build wrote the page, and it leads to a chapter the manual has.
    QFile file(page);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
    const QString leads = QString::fromUtf8(file.readAll());
    QVERIFY2(leads.contains(QStringLiteral("bruksanvisning.html#") + chapter), qPrintable(leads));
    QFile manual(ManualPath(QCoreApplication::applicationDirPath()));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(manual.readAll()).contains(QStringLiteral("id=\"%1\"").arg(chapter)),
             qPrintable(chapter));
}

void TestWaysIn::accessibleNamesHoldNoAmpersand() {
    ConnectedWindow w;
    QStringList names = AccessibleNames(w.f.form.get());
    // The window's menu, as it stands open.
    QTest::mouseClick(w.f.Control("cmdMeny"), Qt::LeftButton);
    QTRY_VERIFY(OpenPopup() != nullptr);
    names << AccessibleNames(OpenPopup());
    OpenPopup()->close();
    for (const char* entry : {"actAllaMatvarden", "actProtokollarkiv", "actOm"}) {
        w.f.form->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    }
    for (const char* className : {"MeasurementListDialog", "ArchiveDialog", "AboutDialog"}) {
        QDialog* dialog = w.Open(QString::fromLatin1(className));
        QVERIFY2(dialog != nullptr, className);
        names << AccessibleNames(dialog);
    }
    // Every window says who it is, and its controls have names.
    for (const char* className :
         {"Form1", "QMenu", "MeasurementListDialog", "ArchiveDialog", "AboutDialog"}) {
        QVERIFY2(names.filter(QString::fromLatin1(className) + QStringLiteral(": ")).size() > 3,
                 className);
    }
    qInfo().noquote() << "accessible names:\n" + names.join(QLatin1Char('\n'));
    // A mnemonic's "&" stands before a letter; the caption's "Läckage & prov…" is a real one.
    const QStringList withAmpersand =
        names.filter(QRegularExpression(QStringLiteral(": .*&[^ &]")));
    QVERIFY2(withAmpersand.isEmpty(), qPrintable(withAmpersand.join(QLatin1Char('\n'))));
}

namespace {

// The Alt+letter of every visible caption in the window: "&x" marks x.
QStringList Mnemonics(QWidget* window) {
    QStringList letters;
    const auto add = [&letters](const QString& text, const QString& owner) {
        const int at = text.indexOf(QRegularExpression(QStringLiteral("&[^ &]")));
        if (at >= 0) {
            letters << text.mid(at + 1, 1).toLower() + QStringLiteral(" (") + owner +
                           QLatin1Char(')');
        }
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window) {
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(button->text(), button->objectName());
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
            add(label->text(), label->objectName());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs->tabText(i), QStringLiteral("tab"));
            }
        }
    }
    return letters;
}

QStringList Doubled(const QStringList& letters) {
    QStringList doubled;
    for (const QString& letter : letters) {
        if (letters.filter(QRegularExpression(QLatin1Char('^') + letter.left(1) + QLatin1Char(' ')))
                .size() > 1) {
            doubled << letter;
        }
    }
    return doubled;
}

} // namespace

void TestWaysIn::eachLetterOnceInWhatShowsTogether() {
    ConnectedWindow w;
    QStringList doubled = Doubled(Mnemonics(w.f.form.get()));
    QVERIFY(Mnemonics(w.f.form.get()).size() >= 2);
    for (const char* entry : {"actAllaMatvarden", "actProtokollarkiv", "actOm"}) {
        w.f.form->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    }
    for (const char* className : {"MeasurementListDialog", "ArchiveDialog", "AboutDialog"}) {
        QDialog* dialog = w.Open(QString::fromLatin1(className));
        QVERIFY2(dialog != nullptr, className);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (auto* tabs = dialog->findChild<QTabWidget*>()) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                doubled << Doubled(Mnemonics(dialog));
            }
        } else {
            doubled << Doubled(Mnemonics(dialog));
        }
    }
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestWaysIn)
#include "tst_waysin.moc"
