#pragma once
// An archive with everything in a temporary folder of the test's own: the user's and the
// machine-wide settings, the archive folder and the store of waiting rows. The real user's
// settings and documents are never touched.

#include "PrivateMounts.h"
#include "ProtocolArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

struct ArchiveRig {
    ArchiveRig() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath("system"));
        Restart();
        archive->Settings().SetFolder(Folder());
    }
    ~ArchiveRig() {
        archive.reset();
        settings.reset();
        if (!mounted.isEmpty()) {
            private_mounts::Unmount(mounted);
        }
    }

    // As the program does at its start: the same settings and store, read afresh.
    void Restart() {
        archive.reset();
        settings.reset();
        settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("lackprov"), QStringLiteral("lackprov"));
        archive = std::make_unique<archive::ProtocolArchive>(
            *settings, PendingStore(), archive::ProtocolArchive::FinishAtExitMs, Pc);
    }
    QString Folder() const { return dir.filePath(QStringLiteral("Läckageprovning")); }
    // This PC's journal, and the one the first releases shared.
    QString Journal() const { return Folder() + QStringLiteral("/protokoll KONTORET.csv"); }
    QString SharedJournal() const { return Folder() + QStringLiteral("/protokoll.csv"); }

    inline static const QString Pc = QStringLiteral("KONTORET");
    QString PendingStore() const { return dir.filePath(QStringLiteral("data/pending")); }
    // The rows waiting in the store, by file name.
    QStringList Waiting() const {
        return QDir(PendingStore()).entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    QTemporaryDir dir;
    QString mounted; // a file system of the test's own, given up with the rig
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<archive::ProtocolArchive> archive;
};

// A round flue as the window shows it under Swedish settings: 2026-12-12 14:05, 200 mm, 2.5 m,
// 12.34 m2, leak flow 2.5 l/s, limit 0.50 l/s.
inline print::ProtocolFields RoundFlue(const QString& fastighet, const QString& anm = QString()) {
    return {fastighet,
            QStringLiteral("2026-12-12  14:05"),
            QStringLiteral("200 mm"),
            QString(),
            QString(),
            QStringLiteral(" 2,5 m"),
            QStringLiteral("12,34 m2"),
            QStringLiteral("2,5 l/s"),
            QStringLiteral("0,50 l/s"),
            anm};
}

// Every file below the folder, relative, sorted.
inline QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

inline QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A CSV reader for the journal as a spreadsheet reads it: ";" between fields, quoted fields may
// hold ";", doubled quotes and line breaks, CR LF after each row. The byte order mark is dropped.
inline QList<QStringList> ReadCsv(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row.append(std::exchange(field, QString()));
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == '\n') {
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row); // a last row without CR LF: the test sees it as one
    }
    return rows;
}
