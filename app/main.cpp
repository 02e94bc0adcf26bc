// lackprov: reads leak-test measurements out of the instrument, shows them and prints protocols.

#include "Dialogs.h"
#include "Form1.h"
#include "HelpFiles.h"
#include "LinkBackend.h"
#include "Module1.h"
#include "ProtocolArchive.h"
#include "ProtocolPrinter.h"
#include "SwedishTranslator.h"
#include "WaitingProtocols.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Runs the work once the window has been painted the first time: start-up leaves until then
// whatever the window's first picture does not need.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> work)
        : QObject(&window), work_(std::move(work)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the whole frame, children included.
            QTimer::singleShot(0, this, [this] {
                work_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> work_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("lackprov"));
    QApplication::setApplicationName(QStringLiteral("lackprov"));
    QGuiApplication::setDesktopFileName(QStringLiteral("se.lackprov.Lackprov"));

    SwedishTranslator buttons;
    QApplication::installTranslator(&buttons);
    QTranslator qtCatalogue;

    LinkChoice linkChoice = ChooseLink();
    std::unique_ptr<D2xx> d2xx = std::move(linkChoice.d2xx);
    SystemPlatform platform;
    Module1 link(*d2xx, platform);
    print::DefaultPrinter printer;
    MessageBoxDialogs dialogs;
    // The user's settings (registry or ~/.config), falling back on the machine-wide default that
    // the Windows setup program writes. At the end the archive finishes a copy being kept, for a
    // bounded time; past that the protocol stays aside and is kept at the next start.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("lackprov"),
                       QStringLiteral("lackprov"));
    archive::ProtocolArchive archive(
        settings, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                      QStringLiteral("/vantande-protokoll"));

    Form1 window(link, platform, printer, dialogs, &archive);
    DesktopHelpFiles helpFiles;
    QObject::connect(&window, &Form1::Exited, &app, &QCoreApplication::quit);
    // What the About window tells, Qt's own Swedish texts (its dialogs) and the protocols an
    // earlier run left aside wait until the window is on the screen.
    new AfterFirstPaint(window, [&window, &qtCatalogue, &linkChoice, &helpFiles, &archive] {
        window.SetProgramFacts({linkChoice.describe()}, helpFiles);
        if (qtCatalogue.load(QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("qt"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QApplication::installTranslator(&qtCatalogue);
        }
        window.KeepWaitingCopies();                                 // never makes the window wait
        WaitingProtocols::ShowAtStart(&window, archive, helpFiles); // says so when protocols wait
    });
    window.show();
    return QApplication::exec();
}
