#pragma once
// The program's own documents (the operator's manual, the licence notices): where this
// installation keeps them, and opening one in the desktop's viewer. Opening goes through an
// interface so that tests see which file would open without starting a browser.

#include <QString>

#include <functional>

class QWidget;

// The manual's chapters that the windows open on F1; the manual's build writes a page for each
// (kapitel/<chapter>.html) that leads to the chapter, since a browser handed a file with an
// anchor (#chapter) drops the anchor on Windows.
namespace ManualChapter {
inline const QString MainWindow = QStringLiteral("huvudfonstret");
inline const QString AllMeasurements = QStringLiteral("alla-matvarden");
inline const QString Archive = QStringLiteral("protokollarkiv");
inline const QString ArchiveSettings = QStringLiteral("installningar");
inline const QString WaitingProtocols = QStringLiteral("protokoll-som-vantar");
inline const QString About = QStringLiteral("om-lackageprovning");
} // namespace ManualChapter

class HelpFiles {
public:
    virtual ~HelpFiles() = default;
    // A file or a folder; says so to the operator when it is not there or will not open.
    virtual void Open(QWidget* parent, const QString& path) = 0;
};

class DesktopHelpFiles final : public HelpFiles {
public:
    void Open(QWidget* parent, const QString& path) override;
};

// Both look beside the program first (Windows: its folder; Linux: the installed share folders),
// then in the build tree, and give the first place that exists, else the installed place.
QString ManualPath(const QString& programFolder);
QString NoticesPath(const QString& programFolder);
// The page beside the manual that opens it at the chapter.
QString ManualChapterPath(const QString& programFolder, const QString& chapter);

// F1 in the window (wherever the focus is in it) opens the manual at the chapter; a window of
// several parts names the part shown when F1 is pressed.
void OpenManualOnF1(QWidget* window, HelpFiles& files, const QString& chapter);
void OpenManualOnF1(QWidget* window, HelpFiles& files, std::function<QString()> chapter);
