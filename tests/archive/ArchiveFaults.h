#pragma once
// What the crash tests look for after a child process keeping protocols was killed: every journal
// row naming a complete PDF, no row twice, every PDF with its row, nothing under a temporary name
// and nothing left in the stores; and the child that keeps them (archive_keeper).

#include "ArchiveRig.h"

#include <QCoreApplication>
#include <QSet>

inline QString Keeper() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/archive_keeper");
}

inline bool Complete(const QByteArray& pdf) {
    return pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF");
}

// Every row of every journal in the folder, without their headers.
inline QList<QStringList> AllRows(const QString& folder) {
    QList<QStringList> rows;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("protokoll*.csv")}, QDir::Files, QDir::Name)) {
        rows += ReadCsv(Contents(folder + QLatin1Char('/') + name)).mid(1);
    }
    return rows;
}

// What is wrong with the folder and the store, each fault once; empty when all is well.
inline QStringList Faults(const QString& folder, const QStringList& stores) {
    QSet<QString> faults;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("protokoll*.csv")}, QDir::Files)) {
        const QByteArray journal = Contents(folder + QLatin1Char('/') + name);
        if (!journal.isEmpty() && !journal.endsWith("\r\n")) {
            faults.insert(QStringLiteral("journal ends inside a row: ") + name);
        }
    }
    QSet<QString> named;
    QSet<QString> keys;
    for (const QStringList& row : AllRows(folder)) {
        if (row.size() != 15) {
            faults.insert(QStringLiteral("torn row: ") + row.join(';'));
            continue;
        }
        const QString name = row.value(13);
        if (named.contains(name) || keys.contains(row.value(14))) {
            faults.insert(QStringLiteral("row twice: ") + name);
        }
        named.insert(name);
        keys.insert(row.value(14));
        if (!Complete(Contents(folder + QStringLiteral("/2026/") + name))) {
            faults.insert(QStringLiteral("row without a complete PDF: ") + name);
        }
    }
    for (const QString& file : FilesBelow(folder)) {
        if (file.startsWith(QStringLiteral("protokoll")) && file.endsWith(QStringLiteral(".csv"))) {
            continue;
        }
        const QString name = file.mid(QStringLiteral("2026/").size());
        if (!file.startsWith(QStringLiteral("2026/")) || !name.endsWith(QStringLiteral(".pdf"))) {
            faults.insert(QStringLiteral("left behind: ") + file);
        } else if (!named.contains(name)) {
            faults.insert(QStringLiteral("PDF without its row: ") + name);
        }
    }
    for (const QString& store : stores) {
        for (const QString& file : FilesBelow(store)) {
            if (file.startsWith(QStringLiteral("lås/"))) {
                continue; // a killed window's turn at its journal: the next takes it over
            }
            faults.insert(QStringLiteral("left in the store: ") + file);
        }
    }
    return faults.values();
}

// As the program at its start: the rows kept aside are written.
inline void Restart(const QString& folder, const QString& store,
                    const QString& pc = QStringLiteral("KRASCH")) {
    QSettings settings(store + QStringLiteral(".ini"), QSettings::IniFormat);
    archive::ProtocolArchive archive(settings, store, archive::ProtocolArchive::FinishAtExitMs, pc);
    archive.Settings().SetFolder(folder);
    archive.FlushPending();
}
