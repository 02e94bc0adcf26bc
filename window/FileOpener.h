#pragma once
// Hands a kept file to the PC's own programs: its viewer, or the file manager showing it. Behind
// an interface so that tests see what would be opened.

#include <QString>

class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual void Open(const QString& path) = 0;
    // The file manager with the file's folder; the file itself marked where the platform can.
    virtual void ShowInFolder(const QString& path) = 0;
};

class DesktopFileOpener final : public FileOpener {
public:
    void Open(const QString& path) override;
    void ShowInFolder(const QString& path) override;
};
