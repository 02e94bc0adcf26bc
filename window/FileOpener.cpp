#include "FileOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

void DesktopFileOpener::Open(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopFileOpener::ShowInFolder(const QString& path) {
    const QFileInfo file(path);
#ifdef Q_OS_WIN
    // Explorer marks the file when it is given as one argument with its switch; the path goes as
    // an argument of its own, never through a shell.
    if (file.isFile()) {
        QProcess::startDetached(QStringLiteral("explorer.exe"),
                                {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
        return;
    }
#endif
    QString folder = file.isDir() ? path : file.absolutePath();
    // A year's folder that is gone: the nearest folder that is still there.
    while (!QFileInfo::exists(folder)) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) {
            break;
        }
        folder = up;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
