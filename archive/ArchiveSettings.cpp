/*
 * Reads and writes the archive options through a QSettings object that the caller owns and that
 * must outlive this one. Each setter calls sync right away, so the change reaches the store before
 * the call returns.
 */
#include "ArchiveSettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace archive {
namespace {

const QString KeepCopiesKey = QStringLiteral("archive/keepCopies");
const QString FolderKey = QStringLiteral("archive/folder");
const QString FirstCopyNotedKey = QStringLiteral("archive/firstCopyNoted");

// The setup program writes the machine-wide default into the registry as a string.
bool ReadsAsTrue(const QVariant& value) {
    const QString text = value.toString().trimmed();
    // For example, "1", "yes" and " TRUE " read as true, while "", "0" and "False" read as false.
    return !(text.isEmpty() || text == QLatin1String("0") ||
             text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

} // namespace

ArchiveSettings::ArchiveSettings(QSettings& store) : store_(store) {}

bool ArchiveSettings::KeepCopies() const {
    const QVariant value = store_.value(KeepCopiesKey);
    // A missing key means copies are kept, so keeping copies is on until someone turns it off.
    return !value.isValid() || ReadsAsTrue(value);
}

void ArchiveSettings::SetKeepCopies(bool keep) {
    store_.setValue(KeepCopiesKey, keep);
    store_.sync();
}

QString ArchiveSettings::Folder() const {
    const QString folder = store_.value(FolderKey).toString().trimmed();
    // An empty or blank entry falls back on the default folder. Otherwise backslashes become
    // slashes and the path is tidied, so "C:\a\\b\..\c" becomes "C:/a/c".
    return folder.isEmpty() ? DefaultFolder() : QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

void ArchiveSettings::SetFolder(const QString& folder) {
    store_.setValue(FolderKey, QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    store_.sync();
}

bool ArchiveSettings::FirstCopyNoted() const {
    return store_.value(FirstCopyNotedKey, false).toBool();
}

void ArchiveSettings::SetFirstCopyNoted() {
    store_.setValue(FirstCopyNotedKey, true);
    store_.sync();
}

QString ArchiveSettings::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Läckageprovning");
}

} // namespace archive
