// The operator's manual shows the real program: this suite clicks the real window against the
// simulated instrument, takes its pictures and writes them into docs/bilder/ of the source tree,
// so every test run renews them. A picture is rewritten only when it changed, so a run on the same
// machine leaves the tree as it was.

#include "AboutDialog.h"
#include "ArchiveDialog.h"
#include "ArchiveSettings.h"
#include "Dialogs.h"
#include "FileOpener.h"
#include "HelpFiles.h"
#include "ProtocolArchive.h"
#include "SampleRecords.h"
#include "SwedishTranslator.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString PictureFolder = QStringLiteral(LACKPROV_TEST_SOURCE_DIR "/docs/bilder");

class NoFiles final : public HelpFiles {
public:
    void Open(QWidget* /*parent*/, const QString& /*path*/) override {}
};

class NoOpener final : public FileOpener {
public:
    void Open(const QString& /*path*/) override {}
    void ShowInFolder(const QString& /*path*/) override {}
};

// Saves the picture unless the one in the tree already looks the same.
bool Keep(const QImage& picture, const QString& name) {
    const QString path = PictureFolder + QLatin1Char('/') + name;
    const QImage before(path);
    if (!before.isNull() && before.convertToFormat(QImage::Format_RGB32) ==
                                picture.convertToFormat(QImage::Format_RGB32)) {
        return true;
    }
    QDir().mkpath(PictureFolder);
    return picture.save(path, "PNG");
}

// Not a blank rectangle: a picture of a window with text in it has many colours.
int Colours(const QImage& picture) {
    QSet<QRgb> seen;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2) {
        for (int x = 0; x < rgb.width(); x += 2) {
            seen.insert(rgb.pixel(x, y));
        }
    }
    return seen.size();
}

void Shoot(QWidget* widget, const QString& name) {
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    const QImage picture = widget->grab().toImage();
    QVERIFY2(Colours(picture) > 8, qPrintable(name));
    QVERIFY2(Keep(picture, name), qPrintable(PictureFolder + QLatin1Char('/') + name));
}

// A question or a menu runs its own loop: it is photographed and closed from inside that loop.
QImage ShootWhileOpen(QWidget* (*find)(), const std::function<void(QWidget*)>& close,
                      const std::function<void()>& open) {
    QImage picture;
    QTimer::singleShot(0, [&] {
        if (QWidget* shown = find()) {
            picture = shown->grab().toImage();
            close(shown);
        }
    });
    open();
    return picture;
}

} // namespace

class TestManualPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectedWindow();
    void noInstrument();
    void eraseQuestion();
    void windowMenu();
    void aboutWindow();
    void archiveSettings();

private:
    SwedishTranslator buttons_;
};

void TestManualPictures::initTestCase() {
    QApplication::installTranslator(&buttons_);
    // As a Swedish operator's PC shows the values: decimal commas.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
}

void TestManualPictures::connectedWindow() {
    WindowFixture f({2026, 11, 20, 9, 42, 0});
    f.instrument.SetRecords(sample::Records({2026, 11, 20, 0, 0, 0}));
    f.Control<QPlainTextEdit>("txtFastighet")->setPlainText(QStringLiteral("Exempelby 1:23"));
    f.Control<QPlainTextEdit>("txtAnm")->setPlainText(QStringLiteral("Ny insats, provad före "
                                                                     "inmurning."));
    f.Click("cmdAnslut");
    QVERIFY(f.Control<QPushButton>("cmdSkrivUt")->isVisibleTo(f.form.get()));
    QVERIFY(!f.Text("txtDia").isEmpty() || !f.Text("txtSidA").isEmpty());
    Shoot(f.form.get(), QStringLiteral("fonster-ansluten.png"));
}

void TestManualPictures::noInstrument() {
    WindowFixture f({2026, 11, 20, 9, 42, 0});
    f.instrument.SetDevices({});
    f.Click("cmdAnslut");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inget instrument hittades"));
    Shoot(f.form.get(), QStringLiteral("fonster-inget-instrument.png"));
}

void TestManualPictures::eraseQuestion() {
    WindowFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QString title;
    MessageBoxDialogs dialogs;
    bool erase = true;
    const QImage picture = ShootWhileOpen(
        &QApplication::activeModalWidget,
        [&](QWidget* shown) {
            title = shown->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(shown)) {
                box->button(QMessageBox::No)->click();
            }
        },
        [&] { erase = dialogs.ConfirmErase(f.form.get()); });
    QVERIFY(!erase);
    QCOMPARE(title, QStringLiteral("Radera mätvärden"));
    QVERIFY(Colours(picture) > 8);
    QVERIFY(Keep(picture, QStringLiteral("radera.png")));
}

void TestManualPictures::windowMenu() {
    // As the manual describes it: a window that keeps copies, after connecting, the menu opened
    // with the Meny button.
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("lackprov.ini")), QSettings::IniFormat);
    archive::ProtocolArchive archive(store, dir.filePath(QStringLiteral("pending")));
    archive.Settings().SetFolder(dir.filePath(QStringLiteral("Läckageprovning")));
    WindowFixture f({2026, 11, 20, 9, 42, 0});
    f.instrument.SetRecords(sample::Records({2026, 11, 20, 0, 0, 0}));
    f.form = std::make_unique<Form1>(f.link, f.platform, f.printer, f.dialogs, &archive);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.Click("cmdAnslut");
    QStringList entries;
    const QImage picture = ShootWhileOpen(
        &QApplication::activePopupWidget,
        [&](QWidget* shown) {
            for (const QAction* action : shown->actions()) {
                if (action->isEnabled()) {
                    entries.append(action->text().remove(QLatin1Char('&')));
                }
            }
            shown->close();
        },
        [&] {
            f.Click("cmdMeny");
            QTest::qWait(50);
        });
    QCOMPARE(entries, QStringList({"Alla mätvärden…", "Protokollarkiv…", "Bruksanvisning",
                                   "Om Läckageprovning…"}));
    QVERIFY(Colours(picture) > 4);
    QVERIFY(Keep(picture, QStringLiteral("meny.png")));
}

void TestManualPictures::aboutWindow() {
    NoFiles files;
    AboutDialog about({QStringLiteral("FTDI:s drivrutin (FTD2XX.DLL), version 2.12.36")},
                      QStringLiteral("C:\\Users\\operator\\Documents\\Läckageprovning"), files);
    Shoot(&about, QStringLiteral("om.png"));
}

void TestManualPictures::archiveSettings() {
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("lackprov.ini")), QSettings::IniFormat);
    archive::ArchiveSettings settings(store);
    settings.SetFolder(QStringLiteral("/home/operator/Dokument/Läckageprovning"));
    settings.SetKeepCopies(true);
    NoOpener opener;
    ArchiveDialog dialog(settings, opener);
    dialog.findChild<QTabWidget*>(QStringLiteral("tabArkiv"))->setCurrentIndex(1);
    Shoot(&dialog, QStringLiteral("protokollarkiv-installningar.png"));
}

QTEST_MAIN(TestManualPictures)
#include "tst_manualpictures.moc"
