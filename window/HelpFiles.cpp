/*
 * Finds the program's manual and licence notices by trying places relative to the program folder,
 * and opens files in the desktop's viewer, warning the operator in a message box when that fails.
 * ManualChapterPath takes the chapter page from wherever the manual was found. OpenManualOnF1 adds
 * an F1 action to a window that asks for the chapter at each press and hands the path to a
 * HelpFiles, so another HelpFiles can stand in for the desktop.
 */
#include "HelpFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace {

// Gives the first candidate, joined to the folder and cleaned, that exists; when none does, the
// first candidate's path, so the caller always gets a path and Open reports it as missing. The
// list must not be empty, since first() is taken.
QString FirstThatExists(const QString& programFolder, const QStringList& candidates) {
    const QDir folder(programFolder);
    for (const QString& candidate : candidates) {
        // cleanPath folds the "..", so folder /opt/x/bin with "../manual/bruksanvisning.html"
        // gives /opt/x/manual/bruksanvisning.html.
        const QString path = QDir::cleanPath(folder.filePath(candidate));
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return QDir::cleanPath(folder.filePath(candidates.first()));
}

void Complain(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Läckageprovning"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace

QString ManualPath(const QString& programFolder) {
#ifdef Q_OS_WIN
    return FirstThatExists(programFolder, {QStringLiteral("bruksanvisning/bruksanvisning.html"),
                                           QStringLiteral("../manual/bruksanvisning.html")});
#else
    return FirstThatExists(programFolder,
                           {QStringLiteral("../share/lackprov/bruksanvisning/bruksanvisning.html"),
                            QStringLiteral("../manual/bruksanvisning.html")});
#endif
}

QString NoticesPath(const QString& programFolder) {
#ifdef Q_OS_WIN
    return FirstThatExists(programFolder,
                           {QStringLiteral("licenser"), QStringLiteral("../LICENSE")});
#else
    return FirstThatExists(programFolder, {QStringLiteral("../share/doc/lackprov/copyright"),
                                           QStringLiteral("../LICENSE")});
#endif
}

// The chapter page is looked for beside whichever manual was found, so a manual found in the build
// tree leads to that tree's chapter pages: manual /a/b/bruksanvisning.html with chapter
// "protokollarkiv" gives /a/b/kapitel/protokollarkiv.html.
QString ManualChapterPath(const QString& programFolder, const QString& chapter) {
    return QFileInfo(ManualPath(programFolder))
        .dir()
        .filePath(QStringLiteral("kapitel/%1.html").arg(chapter));
}

void OpenManualOnF1(QWidget* window, HelpFiles& files, const QString& chapter) {
    // A fixed chapter is wrapped as a function, so both overloads share one action.
    OpenManualOnF1(window, files, [chapter] { return chapter; });
}

void OpenManualOnF1(QWidget* window, HelpFiles& files, std::function<QString()> chapter) {
    auto* help = new QAction(window);
    help->setObjectName(QStringLiteral("actHjalp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // WindowShortcut makes F1 fire wherever the focus is inside this window, not only on one
    // widget.
    help->setShortcutContext(Qt::WindowShortcut);
    // chapter() and the program folder are asked at each press, not when the action is made. files
    // is held by reference and must outlive the window.
    QObject::connect(
        help, &QAction::triggered, window, [window, &files, chapter = std::move(chapter)] {
            files.Open(window,
                       ManualChapterPath(QCoreApplication::applicationDirPath(), chapter()));
        });
    window->addAction(help);
}

void DesktopHelpFiles::Open(QWidget* parent, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // Checked before openUrl so that a missing file gets its own message rather than the one for
    // no viewer answering.
    if (!QFileInfo::exists(path)) {
        Complain(parent,
                 QStringLiteral("%1 finns inte. Installera programmet på nytt.").arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        Complain(parent, QStringLiteral("%1 kunde inte öppnas: ingen webbläsare eller filhanterare "
                                        "svarade. Öppna filen själv.")
                             .arg(shown));
    }
}
