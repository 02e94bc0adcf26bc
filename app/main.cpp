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
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("lackprov"));
    QApplication::setApplicationName(QStringLiteral("lackprov"));
    QGuiApplication::setDesktopFileName(QStringLiteral("se.lackprov.Lackprov"));

    SwedishTranslator buttons;
    QApplication::installTranslator(&buttons);
    QTranslator qtCatalogue;
    if (qtCatalogue.load(QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtCatalogue);
    }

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
    window.SetProgramFacts({linkChoice.description}, helpFiles);
    window.KeepWaitingCopies();                      // never makes the window wait
    WaitingProtocols::ShowAtStart(&window, archive); // says so when protocols wait
    QObject::connect(&window, &Form1::Exited, &app, &QCoreApplication::quit);
    window.show();
    return QApplication::exec();
}
