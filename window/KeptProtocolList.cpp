/*
 * Shows kept protocols as a table model. Prepare, meant for a thread away from the window, turns
 * journal entries into Contents: one lower-case search text with each entry's start offset, a flag
 * per entry for whether its PDF was in its year's folder, and a newest-first order. SetContents
 * installs it, and SetFilter narrows shown_ to the entries holding every typed word.
 * KeptProtocolLoader reads the journals and runs Prepare on a detached thread, posting the result
 * through a shared mailbox that the loader's destructor empties, so a loader that is gone receives
 * nothing.
 */
#include "KeptProtocolList.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// "\r\n" is replaced first so that it becomes one " / ", not two; a multi-line address or remark
// then fits in one table row.
QString OnOneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return text;
}

// "2026-12-13 09:42" as the number 202612130942, for sorting; the digits alone count.
std::int64_t SortKey(const QString& printed) {
    // Takes at most 14 digits in order and skips every other character, then pads with zeros to 14
    // digits, so "2026-12-13 09:42" (12 digits) gives 20261213094200 and still compares with dates
    // that carry seconds; 14 digits fit in 64 bits.
    std::int64_t key = 0;
    int digits = 0;
    for (const QChar c : printed) {
        if (c.isDigit() && digits < 14) {
            key = key * 10 + c.digitValue();
            ++digits;
        }
    }
    for (; digits < 14; ++digits) {
        key *= 10;
    }
    return key;
}

} // namespace

KeptProtocolList::KeptProtocolList(QObject* parent) : QAbstractTableModel(parent) {}

bool KeptProtocolList::PrintedOnPaper(const archive::JournalEntry& entry) {
    return entry.utskrift.startsWith(QStringLiteral("utskrivet"));
}

bool KeptProtocolList::NotPrintedOnPaper(const archive::JournalEntry& entry) {
    // As the print handler writes them; anything else is shown as it stands, neither way.
    return entry.utskrift.startsWith(QStringLiteral("ingen skrivare")) ||
           entry.utskrift.startsWith(QStringLiteral("utskriften kunde inte"));
}

KeptProtocolList::Contents KeptProtocolList::Prepare(std::vector<archive::JournalEntry> entries,
                                                     const QString& folder) {
    Contents c;
    c.entries = std::move(entries);
    c.folder = folder;
    c.searchStarts.reserve(c.entries.size() + 1);
    std::vector<std::int64_t> keys;
    keys.reserve(c.entries.size());
    for (const archive::JournalEntry& e : c.entries) {
        // Each entry's start is recorded before its fields are appended, and one more after the
        // loop, so entry i spans searchStarts[i] up to searchStarts[i+1].
        c.searchStarts.push_back(c.searchText.size());
        for (const QString* part : {&e.printed, &e.measTime, &e.message, &e.fastighet, &e.anm}) {
            // A line break of the text's own would let a word run across two fields.
            c.searchText.append(*part).append(QLatin1Char('\t'));
        }
        // The tab after the fifth field becomes the line break that closes the entry; each entry
        // appends five fields, so back() always exists here.
        c.searchText.back() = QLatin1Char('\n');
        keys.push_back(SortKey(e.printed));
    }
    c.searchStarts.push_back(c.searchText.size());
    c.searchText = std::move(c.searchText).toLower();
    // Each year's folder listed once, not one look per row: a share answers a listing at once.
    QHash<QString, QSet<QString>> pdfsByYear;
    c.pdfThere.resize(c.entries.size(), 0);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const archive::JournalEntry& e = c.entries[i];
        if (e.pdfFile.isEmpty()) {
            continue;
        }
        // The year is the first four characters of the print date; rows of one year share one
        // listing through pdfsByYear, and a folder that is not there lists nothing, so its rows
        // count as missing.
        const QString year = e.printed.left(4);
        auto found = pdfsByYear.find(year);
        if (found == pdfsByYear.end()) {
            const QStringList names = QDir(folder + QLatin1Char('/') + year)
                                          .entryList({QStringLiteral("*.pdf")}, QDir::Files);
            found = pdfsByYear.insert(year, QSet<QString>(names.cbegin(), names.cend()));
        }
        // Rows without a PDF name are skipped and keep 0.
        c.pdfThere[i] = found->contains(e.pdfFile) ? 1 : 0;
    }
    // The journal grows at its end, so newest first is nearly always the file read backwards; a
    // print date set back on the PC must not hide a row, hence the sort when it is not.
    c.newestFirst.resize(c.entries.size());
    // Starts as the file order reversed: three entries give 2, 1, 0.
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        c.newestFirst[i] = static_cast<int>(c.entries.size() - 1 - i);
    }
    const auto newer = [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    };
    // The check is one pass; stable_sort keeps rows of equal keys in reverse file order, so of two
    // printed in the same minute the later line comes first.
    if (!std::is_sorted(c.newestFirst.begin(), c.newestFirst.end(), newer)) {
        std::stable_sort(c.newestFirst.begin(), c.newestFirst.end(), newer);
    }
    return c;
}

void KeptProtocolList::SetContents(Contents contents) {
    // The whole model is reset, and shown_ goes back to every entry, so an earlier filter no
    // longer applies.
    beginResetModel();
    contents_ = std::move(contents);
    shown_ = contents_.newestFirst;
    endResetModel();
}

void KeptProtocolList::SetFilter(const QString& text) {
    // Words are lowered to match the lower-case search text; empty parts from repeated spaces are
    // dropped, so blank input shows every row.
    const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    beginResetModel();
    if (words.isEmpty()) {
        shown_ = contents_.newestFirst;
        endResetModel();
        return;
    }
    // Where the first word occurs, then whether every other word occurs in the same entry.
    std::vector<char> matches(contents_.entries.size(), 0);
    const QString& first = words.front();
    std::size_t entry = 0;
    // Only the first word is searched across the whole text; each hit is traced to its entry, the
    // other words are tested inside that entry alone, and the search resumes at the next entry's
    // start, so each entry is tested at most once.
    for (qsizetype at = contents_.searchText.indexOf(first); at >= 0;) {
        // upper_bound gives the first start past the hit, one back is the entry that holds it; the
        // search begins at the last entry found since hits only move forward. Starts {0, 30, 55,
        // 80} with a hit at 42: the bound is 55 at index 2, so entry 1.
        entry = static_cast<std::size_t>(std::upper_bound(contents_.searchStarts.begin() +
                                                              static_cast<std::ptrdiff_t>(entry),
                                                          contents_.searchStarts.end(), at) -
                                         contents_.searchStarts.begin()) -
                1;
        const QStringView text =
            QStringView(contents_.searchText)
                .mid(contents_.searchStarts[entry],
                     contents_.searchStarts[entry + 1] - contents_.searchStarts[entry]);
        matches[entry] = std::all_of(words.begin() + 1, words.end(),
                                     [&text](const QString& word) { return text.contains(word); });
        // indexOf returns -1 past the last hit, which ends the loop.
        at = contents_.searchText.indexOf(first, contents_.searchStarts[entry + 1]);
    }
    shown_.clear();
    // Walking newestFirst keeps the filtered rows in newest-first order.
    for (const int index : contents_.newestFirst) {
        if (matches[static_cast<std::size_t>(index)] != 0) {
            shown_.push_back(index);
        }
    }
    endResetModel();
}

// row counts shown rows, not entries; it must lie below Shown().
const archive::JournalEntry& KeptProtocolList::EntryAt(int row) const {
    return contents_.entries[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
}

QString KeptProtocolList::PdfPathAt(int row) const {
    return archive::PdfPathOf(contents_.folder, EntryAt(row));
}

bool KeptProtocolList::PdfMissingAt(int row) const {
    const std::size_t index = static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)]);
    return contents_.pdfThere[index] == 0;
}

int KeptProtocolList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Shown();
}

int KeptProtocolList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeptProtocolList::data(const QModelIndex& index, int role) const {
    // The tooltip gives the same text, so a cut-off cell can be read in full.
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
        // An entry without a measurement time shows its message in that column.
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
        // The missing flag is the one Prepare found, not looked up again while drawing.
        return PdfMissingAt(index.row()) ? PdfMissingText : e.pdfFile;
    case Paper:
        if (NotPrintedOnPaper(e)) {
            return QStringLiteral("Ej utskrivet: ") + e.utskrift;
        }
        // The journal's text with its first letter in upper case.
        return e.utskrift.isEmpty() ? QString() : e.utskrift.left(1).toUpper() + e.utskrift.mid(1);
    default:
        return {};
    }
}

QVariant KeptProtocolList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        // Vertical headers and other roles are left to the base class.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const QString titles[ColumnCount] = {QStringLiteral("Utskriven"),
                                                QStringLiteral("Fastighetsbeteckning"),
                                                QStringLiteral("Tidpunkt för mätning"),
                                                QStringLiteral("Läckflöde (l/s)"),
                                                QStringLiteral("Flödesgräns (l/s)"),
                                                QStringLiteral("Anmärkning"),
                                                QStringLiteral("PDF-fil"),
                                                QStringLiteral("Utskrift")};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

// Where the reading thread hands its result over: to the loader while it lives, else nowhere.
struct KeptProtocolLoader::Mailbox {
    // Guards loader, so the thread's check and post cannot interleave with the destructor clearing
    // it.
    std::mutex mutex;
    KeptProtocolLoader* loader = nullptr;
};

KeptProtocolLoader::KeptProtocolLoader(const QString& archiveFolder, bool prepare, QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->loader = this;
    // The thread holds copies of the folder and the flag and the shared mailbox, never this, so it
    // may run on after the loader is destroyed; it is detached and never joined.
    std::thread([mailbox = mailbox_, archiveFolder, prepare] {
        archive::JournalEntries journals = archive::ReadAllJournals(archiveFolder);
        KeptProtocolList::Contents contents;
        if (prepare) {
            contents = KeptProtocolList::Prepare(std::move(journals.entries), archiveFolder);
        } else {
            contents.entries = std::move(journals.entries);
            contents.folder = archiveFolder;
        }
        const std::lock_guard<std::mutex> hold(mailbox->mutex);
        if (mailbox->loader == nullptr) {
            return;
        }
        // Queued to the loader, which cannot go meanwhile (its destructor takes the mutex); once
        // it is gone, Qt drops the call.
        QMetaObject::invokeMethod(
            mailbox->loader,
            [loader = mailbox->loader, contents = std::move(contents),
             error = journals.error]() mutable {
                // Runs on the loader's thread; the fields are set before Finished, so a slot can
                // call TakeContents and Error at once.
                loader->contents_ = std::move(contents);
                loader->error_ = error;
                loader->done_ = true;
                emit loader->Finished();
            },
            Qt::QueuedConnection);
    }).detach();
}

// Taking the mutex waits out a thread that is posting; from here on the thread finds null and
// drops its result.
KeptProtocolLoader::~KeptProtocolLoader() {
    const std::lock_guard<std::mutex> hold(mailbox_->mutex);
    mailbox_->loader = nullptr;
}
