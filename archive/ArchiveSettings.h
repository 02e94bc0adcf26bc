#pragma once
// Whether printed protocols are kept, and where. The user's own setting wins; where the user has
// none, the machine-wide default the setup program wrote is read (the settings object's fallback).

#include <QString>

class QSettings;

namespace archive {

class ArchiveSettings {
public:
    explicit ArchiveSettings(QSettings& store);

    bool KeepCopies() const;
    void SetKeepCopies(bool keep);
    QString Folder() const;
    void SetFolder(const QString& folder);
    // Whether the operator was told once where the copies go and how to turn them off.
    bool FirstCopyNoted() const;
    void SetFirstCopyNoted();

    // "Läckageprovning" in the user's documents folder.
    static QString DefaultFolder();

private:
    QSettings& store_;
};

} // namespace archive
