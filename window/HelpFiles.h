#pragma once
// The program's own documents (the operator's manual, the licence notices): where this
// installation keeps them, and opening one in the desktop's viewer. Opening goes through an
// interface so that tests see which file would open without starting a browser.

#include <QString>

class QWidget;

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
