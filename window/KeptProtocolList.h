#pragma once
// The kept protocols as a table, newest first, narrowed by what the operator types: every word
// typed must occur in the row's print date, measurement time, property designation or remark,
// whatever the case. Made for journals of many years: the words are looked up in one text of
// all rows made once, and whether each row's PDF is still there is looked up with the journals'
// reading, away from the window (one listing of each year's folder), never while it draws.

#include "JournalReader.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class KeptProtocolList final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnIndex {
        Printed,
        Fastighet,
        MeasTime,
        Flode,
        Flodesgrans,
        Anm,
        Pdf,
        Paper,
        ColumnCount
    };

    inline static const QString PdfMissingText = QStringLiteral("PDF-filen saknas");
    inline static const QString NoPdfText = QStringLiteral("Ingen PDF sparad");
    // What happened to the paper, as the journal has it ("utskrivet på …", "ingen skrivare"); a
    // journal of the first layout does not tell.
    static bool PrintedOnPaper(const archive::JournalEntry& entry);
    static bool NotPrintedOnPaper(const archive::JournalEntry& entry);

    // Everything the list needs made from the journal, ready to be shown: made on any thread, so
    // that a long journal is read and sorted away from the window.
    struct Contents {
        std::vector<archive::JournalEntry> entries;
        QString folder;
        // Every entry's searchable texts in lower case, one after the other, each entry's ending
        // in a line break; searchStarts holds where each entry's begins, and one more for the end.
        QString searchText;
        std::vector<qsizetype> searchStarts;
        std::vector<int> newestFirst;       // entry indices
        std::vector<std::uint8_t> pdfThere; // per entry: 1 when its PDF was there
    };
    // The journals' entries (oldest first, as in the files) and the folder their PDFs are in.
    // Looks in the folder: call it away from the window's thread.
    static Contents Prepare(std::vector<archive::JournalEntry> entries, const QString& folder);

    explicit KeptProtocolList(QObject* parent = nullptr);

    void SetContents(Contents contents);
    void SetEntries(std::vector<archive::JournalEntry> entries, const QString& archiveFolder) {
        SetContents(Prepare(std::move(entries), archiveFolder));
    }
    void SetFilter(const QString& text);

    // Rows shown, and every kept protocol.
    int Shown() const { return static_cast<int>(shown_.size()); }
    int Total() const { return static_cast<int>(contents_.entries.size()); }
    const archive::JournalEntry& EntryAt(int row) const;
    QString PdfPathAt(int row) const;
    bool PdfMissingAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Contents contents_;
    std::vector<int> shown_; // entry indices, newest first
};

// Reads every journal of an archive folder and prepares the list on a thread of its own, then
// emits Finished on the thread that made it. Nothing waits for the reading: a list closed while a
// share is slow to answer closes at once, and what the reading finds later goes nowhere.
class KeptProtocolLoader final : public QObject {
    Q_OBJECT
public:
    // prepare: make the list's contents (search text, order, PDFs there); else the entries only.
    KeptProtocolLoader(const QString& archiveFolder, bool prepare, QObject* parent);
    ~KeptProtocolLoader() override;

    bool Done() const { return done_; }
    // After Finished: what was read, and why a journal could not be read (empty when all could).
    KeptProtocolList::Contents TakeContents() { return std::move(contents_); }
    QString Error() const { return error_; }

signals:
    void Finished();

private:
    struct Mailbox;
    std::shared_ptr<Mailbox> mailbox_;
    KeptProtocolList::Contents contents_;
    QString error_;
    bool done_ = false;
};
