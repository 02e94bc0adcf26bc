#pragma once
// Journal rows that could not be written yet (the journal open in a spreadsheet program, a full
// disk, a read-only folder). They wait in a file of their own and are written, oldest first, at
// the next print or the next start.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace archive {

class PendingRows {
public:
    // Takes up the rows an earlier run left waiting in the store file.
    explicit PendingRows(QString storePath);

    void Add(const QString& journalPath, const QByteArray& row);
    // Writes every waiting row to its journal. Returns, for each journal that still failed, why.
    QMap<QString, QString> Flush();

    bool IsEmpty() const { return rows_.isEmpty(); }
    QString StorePath() const { return storePath_; }
    // Why the waiting rows could not be put into the store file; empty when they are there.
    QString StoreError() const { return storeError_; }

private:
    struct Row {
        QString journalPath;
        QByteArray text;
    };
    void Load();
    void Save();

    QString storePath_;
    QList<Row> rows_;
    QString storeError_;
};

} // namespace archive
