#include "KeptProtocolList.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString OnOneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return text;
}

} // namespace

KeptProtocolList::KeptProtocolList(QObject* parent) : QAbstractTableModel(parent) {}

void KeptProtocolList::SetEntries(std::vector<archive::JournalEntry> entries,
                                  const QString& archiveFolder) {
    beginResetModel();
    entries_ = std::move(entries);
    folder_ = archiveFolder;
    pdfState_.assign(entries_.size(), 0);
    searchTexts_.clear();
    searchTexts_.reserve(entries_.size());
    for (const archive::JournalEntry& e : entries_) {
        searchTexts_.push_back((e.printed + QLatin1Char('\n') + e.measTime + QLatin1Char('\n') +
                                e.message + QLatin1Char('\n') + e.fastighet + QLatin1Char('\n') +
                                e.anm)
                                   .toLower());
    }
    // The journal grows at its end, so it is nearly in order already; a print date set back on
    // the PC must not hide a row, hence the sort rather than the file's order alone.
    newestFirst_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        newestFirst_[i] = static_cast<int>(entries_.size() - 1 - i);
    }
    std::stable_sort(newestFirst_.begin(), newestFirst_.end(), [this](int a, int b) {
        return entries_[static_cast<std::size_t>(a)].printed >
               entries_[static_cast<std::size_t>(b)].printed;
    });
    shown_ = newestFirst_;
    endResetModel();
}

void KeptProtocolList::SetFilter(const QString& text) {
    const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    beginResetModel();
    if (words.isEmpty()) {
        shown_ = newestFirst_;
    } else {
        shown_.clear();
        for (const int index : newestFirst_) {
            const QString& haystack = searchTexts_[static_cast<std::size_t>(index)];
            if (std::all_of(words.begin(), words.end(),
                            [&haystack](const QString& word) { return haystack.contains(word); })) {
                shown_.push_back(index);
            }
        }
    }
    endResetModel();
}

const archive::JournalEntry& KeptProtocolList::EntryAt(int row) const {
    return entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
}

QString KeptProtocolList::PdfPathAt(int row) const {
    return archive::PdfPathOf(folder_, EntryAt(row));
}

bool KeptProtocolList::PdfMissingAt(int row) const {
    const std::size_t index = static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)]);
    if (pdfState_[index] == 0) {
        const QString path = archive::PdfPathOf(folder_, entries_[index]);
        pdfState_[index] = !path.isEmpty() && QFileInfo::exists(path) ? 1 : 2;
    }
    return pdfState_[index] == 2;
}

int KeptProtocolList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Shown();
}

int KeptProtocolList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeptProtocolList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const archive::JournalEntry& e = EntryAt(index.row());
    switch (index.column()) {
    case Printed:
        return e.printed;
    case Fastighet:
        return OnOneLine(e.fastighet);
    case MeasTime:
        return e.measTime.isEmpty() ? e.message : e.measTime;
    case Flode:
        return e.flode;
    case Flodesgrans:
        return e.flodesgrans;
    case Anm:
        return OnOneLine(e.anm);
    case Pdf:
        if (e.pdfFile.isEmpty()) {
            return NoPdfText;
        }
        return PdfMissingAt(index.row()) ? PdfMissingText : e.pdfFile;
    default:
        return {};
    }
}

QVariant KeptProtocolList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const QString titles[ColumnCount] = {QStringLiteral("Utskriven"),
                                                QStringLiteral("Fastighetsbeteckning"),
                                                QStringLiteral("Tidpunkt för mätning"),
                                                QStringLiteral("Läckflöde (l/s)"),
                                                QStringLiteral("Flödesgräns (l/s)"),
                                                QStringLiteral("Anmärkning"),
                                                QStringLiteral("PDF-fil")};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}
