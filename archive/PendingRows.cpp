#include "PendingRows.h"

#include "AtomicFile.h"
#include "Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace archive {
namespace {

const QString JournalKey = QStringLiteral("journal");
const QString RowKey = QStringLiteral("row");

} // namespace

PendingRows::PendingRows(QString storePath) : storePath_(std::move(storePath)) {
    Load();
}

void PendingRows::Load() {
    QFile store(storePath_);
    if (!store.open(QIODevice::ReadOnly)) {
        return;
    }
    for (const QJsonValue& entry : QJsonDocument::fromJson(store.readAll()).array()) {
        const QJsonObject row = entry.toObject();
        const QString journal = row.value(JournalKey).toString();
        const QString text = row.value(RowKey).toString();
        if (!journal.isEmpty() && !text.isEmpty()) {
            rows_.append({journal, text.toUtf8()});
        }
    }
}

void PendingRows::Save() {
    if (rows_.isEmpty()) {
        storeError_.clear();
        if (QFile::exists(storePath_) && !QFile::remove(storePath_)) {
            // Left behind, the rows would be written a second time at the next start.
            storeError_ =
                QStringLiteral("%1 kunde inte tas bort").arg(QDir::toNativeSeparators(storePath_));
        }
        return;
    }
    QJsonArray entries;
    for (const Row& row : rows_) {
        entries.append(
            QJsonObject{{JournalKey, row.journalPath}, {RowKey, QString::fromUtf8(row.text)}});
    }
    QDir().mkpath(QFileInfo(storePath_).absolutePath());
    storeError_ = ReplaceFile(storePath_, QJsonDocument(entries).toJson());
}

void PendingRows::Add(const QString& journalPath, const QByteArray& row) {
    rows_.append({journalPath, row});
}

QMap<QString, QString> PendingRows::Flush() {
    QMap<QString, QString> failed;
    if (rows_.isEmpty()) {
        return failed;
    }
    QStringList journals;
    for (const Row& row : rows_) {
        if (!journals.contains(row.journalPath)) {
            journals.append(row.journalPath);
        }
    }
    const qsizetype before = rows_.size();
    for (const QString& journal : journals) {
        QByteArray text;
        for (const Row& row : rows_) {
            if (row.journalPath == journal) {
                text += row.text;
            }
        }
        if (const QString error = AppendToJournal(journal, text); !error.isEmpty()) {
            failed.insert(journal, error);
            continue;
        }
        rows_.removeIf([&](const Row& row) { return row.journalPath == journal; });
    }
    if (rows_.size() != before || !failed.isEmpty()) {
        Save();
    }
    return failed;
}

} // namespace archive
