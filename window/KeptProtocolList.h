#pragma once
// The kept protocols as a table, newest first, narrowed by what the operator types: every word
// typed must occur in the row's print date, measurement time, property designation or remark,
// whatever the case. Made for a journal of many years: the words are matched against one text per
// row made once, and whether a row's PDF is still there is looked up only for the rows shown.

#include "JournalReader.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class KeptProtocolList final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnIndex { Printed, Fastighet, MeasTime, Flode, Flodesgrans, Anm, Pdf, ColumnCount };

    inline static const QString PdfMissingText = QStringLiteral("PDF-filen saknas");
    inline static const QString NoPdfText = QStringLiteral("Ingen PDF sparad");

    explicit KeptProtocolList(QObject* parent = nullptr);

    // The journal's entries (oldest first, as in the file) and the folder their PDFs are in.
    void SetEntries(std::vector<archive::JournalEntry> entries, const QString& archiveFolder);
    void SetFilter(const QString& text);

    // Rows shown, and every kept protocol.
    int Shown() const { return static_cast<int>(shown_.size()); }
    int Total() const { return static_cast<int>(entries_.size()); }
    const archive::JournalEntry& EntryAt(int row) const;
    QString PdfPathAt(int row) const;
    bool PdfMissingAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<archive::JournalEntry> entries_;
    std::vector<QString> searchTexts_; // per entry, lower case
    std::vector<int> newestFirst_;     // entry indices
    std::vector<int> shown_;           // entry indices, newest first
    // Per entry: 0 not looked up yet, 1 the PDF is there, 2 it is gone.
    mutable std::vector<std::uint8_t> pdfState_;
    QString folder_;
};
