#pragma once
// A file opener that notes what it was asked to open or show, instead of starting the PC's programs.

#include "FileOpener.h"

#include <QString>
#include <QStringList>

class RecordingOpener final : public FileOpener {
public:
    void Open(const QString& path) override { opened << path; }
    void ShowInFolder(const QString& path) override { shown << path; }
    QStringList opened;
    QStringList shown;
};
