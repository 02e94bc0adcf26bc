#include "JournalReader.h"

#include "Journal.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

namespace archive {
namespace {

enum Column {
    Printed,
    MeasTime,
    Message,
    Fastighet,
    Dia,
    SidA,
    SidB,
    Langd,
    Area,
    Flode,
    Flodesgrans,
    Anm,
    Utskrift,
    PdfFile,
    Key,
    ColumnCount
};
using Layout = std::array<int, ColumnCount>; // field index of each column, -1 when absent

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

const QHash<QString, Column>& ColumnsByTitle() {
    static const QHash<QString, Column> titles{
        {QStringLiteral("Utskriven"), Printed},
        {QStringLiteral("Tidpunkt för mätning"), MeasTime},
        {QStringLiteral("Meddelande"), Message},
        {QStringLiteral("Fastighetsbeteckning"), Fastighet},
        {QStringLiteral("Diameter"), Dia},
        {QStringLiteral("Diameter (mm)"), Dia},
        {QStringLiteral("Sida A"), SidA},
        {QStringLiteral("Sida A (mm)"), SidA},
        {QStringLiteral("Sida B"), SidB},
        {QStringLiteral("Sida B (mm)"), SidB},
        {QStringLiteral("Skorstenslängd"), Langd},
        {QStringLiteral("Skorstenslängd (m)"), Langd},
        {QStringLiteral("Skorstensarea"), Area},
        {QStringLiteral("Skorstensarea (m2)"), Area},
        {QStringLiteral("Läckflöde"), Flode},
        {QStringLiteral("Läckflöde (l/s)"), Flode},
        {QStringLiteral("Flödesgräns"), Flodesgrans},
        {QStringLiteral("Flödesgräns (l/s)"), Flodesgrans},
        {QStringLiteral("Anmärkning"), Anm},
        {QStringLiteral("Utskrift"), Utskrift},
        {QStringLiteral("PDF-fil"), PdfFile},
        {QStringLiteral("Nyckel"), Key},
    };
    return titles;
}

// The first layout, for rows in front of any header.
Layout FirstLayout() {
    return {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 11, -1};
}

// A field of the file as it stands there, quotes undone.
struct Span {
    const char* data = nullptr;
    qsizetype size = 0;

    bool Is(const char* text) const {
        const qsizetype n = static_cast<qsizetype>(std::strlen(text));
        return size == n && std::memcmp(data, text, static_cast<std::size_t>(n)) == 0;
    }
    bool EndsWith(const char* text) const {
        const qsizetype n = static_cast<qsizetype>(std::strlen(text));
        return size >= n && std::memcmp(data + size - n, text, static_cast<std::size_t>(n)) == 0;
    }
    Span Trimmed() const {
        Span t = *this;
        while (t.size > 0 && *t.data == ' ') {
            ++t.data;
            --t.size;
        }
        while (t.size > 0 && t.data[t.size - 1] == ' ') {
            --t.size;
        }
        return t;
    }
    QString Text() const { return QString::fromUtf8(data, size); }
};

// A cell the writer marked as text with an apostrophe, so that a spreadsheet would not run it.
Span Unmarked(Span span) {
    if (span.size >= 2 && span.data[0] == '\'' &&
        std::strchr("=+-@\t\r", span.data[1]) != nullptr && span.data[1] != '\0') {
        ++span.data;
        --span.size;
    }
    return span;
}

// Splits the journal into rows of fields: ";" between fields, CR LF (or LF) after a row, a quoted
// field may hold either and "" for a quote. Made for journals of many years: the fields are
// pointed at where they stand, and only a quoted one is copied.
template <typename OnRow> void SplitRows(const QByteArray& bytes, OnRow onRow) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    std::vector<Span> fields;
    std::vector<QByteArray> unquoted;
    while (p < end) {
        fields.clear();
        unquoted.clear();
        for (;;) {
            if (p < end && *p == '"') {
                QByteArray text;
                ++p;
                while (p < end) {
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            text.append('"');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    text.append(*p++);
                }
                // Anything between the closing quote and the separator is kept as written.
                const char* const rest = p;
                while (p < end && *p != ';' && *p != '\r' && *p != '\n') {
                    ++p;
                }
                text.append(rest, p - rest);
                unquoted.push_back(std::move(text));
                fields.push_back({unquoted.back().constData(), unquoted.back().size()});
            } else {
                const char* const start = p;
                while (p < end && *p != ';' && *p != '\r' && *p != '\n') {
                    ++p;
                }
                fields.push_back({start, p - start});
            }
            if (p < end && *p == ';') {
                ++p;
                continue;
            }
            break;
        }
        if (p < end && *p == '\r') {
            ++p;
        }
        if (p < end && *p == '\n') {
            ++p;
        }
        onRow(fields);
    }
}

Layout LayoutOf(const std::vector<Span>& header) {
    Layout layout;
    layout.fill(-1);
    const QHash<QString, Column>& titles = ColumnsByTitle();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto found = titles.constFind(header[i].Text());
        if (found != titles.constEnd() && layout[*found] < 0) {
            layout[*found] = static_cast<int>(i);
        }
    }
    return layout;
}

bool LooksLikeTime(const QString& text) {
    return text.size() == 16 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
           text[10] == QLatin1Char(' ') && text[13] == QLatin1Char(':') && text[0].isDigit();
}

// "2010-03-07  09:45" (the first layout) and "2010-03-07 09:45" are the same time.
QString OneSpaced(Span span) {
    span = span.Trimmed();
    if (span.size == 17 && span.data[10] == ' ' && span.data[11] == ' ') {
        char time[16];
        std::memcpy(time, span.data, 11);
        std::memcpy(time + 11, span.data + 12, 5);
        return QString::fromLatin1(time, 16);
    }
    QString text = span.Text();
    return text.contains(QStringLiteral("  ")) ? text.simplified() : text;
}

QString OneSpaced(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return OneSpaced(Span{bytes.constData(), bytes.size()});
}

// The units the first layout wrote behind its values.
const char* const Units[] = {" l/s", " m2", " mm", " m"};

// A value without its unit, as the later layout writes it: "200 mm" -> "200".
Span Bare(Span span) {
    span = span.Trimmed();
    for (const char* unit : Units) {
        if (span.EndsWith(unit)) {
            span.size -= static_cast<qsizetype>(std::strlen(unit));
            return span.Trimmed();
        }
    }
    return span;
}

QString Bare(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return Bare(Span{bytes.constData(), bytes.size()}).Text();
}

// A value for comparing: bare, and the same whichever decimal separator it was written with.
QString Comparable(const QString& text) {
    QString bare = Bare(text);
    bare.replace(QLatin1Char(','), QLatin1Char('.'));
    return bare;
}

// The short values (sizes, flows, how the page went out) repeat from row to row: each is made
// once and shared, so that a journal of many years is read without a string for every cell.
class SharedTexts {
public:
    QString Of(Span span) {
        if (span.size == 0) {
            return {};
        }
        if (span.size > MaxShared) {
            return span.Text();
        }
        const std::string key(span.data, static_cast<std::size_t>(span.size));
        const auto found = texts_.find(key);
        if (found != texts_.end()) {
            return found->second;
        }
        return texts_.emplace(key, span.Text()).first->second;
    }

private:
    static constexpr qsizetype MaxShared = 12;
    std::unordered_map<std::string, QString> texts_;
};

JournalEntry EntryOf(const std::vector<Span>& fields, const Layout& layout, SharedTexts& shared) {
    const auto field = [&](Column column) {
        const int index = layout[column];
        return index >= 0 && static_cast<std::size_t>(index) < fields.size()
                   ? Unmarked(fields[static_cast<std::size_t>(index)])
                   : Span{};
    };
    JournalEntry entry;
    entry.printed = field(Printed).Text();
    const QString time = OneSpaced(field(MeasTime));
    entry.message = field(Message).Text();
    if (LooksLikeTime(time) || time.isEmpty()) {
        entry.measTime = time;
    } else if (entry.message.isEmpty()) {
        // The first layout kept the message in the time's column.
        entry.message = time;
    }
    entry.fastighet = field(Fastighet).Text();
    entry.dia = shared.Of(Bare(field(Dia)));
    entry.sidA = shared.Of(Bare(field(SidA)));
    entry.sidB = shared.Of(Bare(field(SidB)));
    entry.langd = shared.Of(Bare(field(Langd)));
    entry.area = shared.Of(Bare(field(Area)));
    entry.flode = shared.Of(Bare(field(Flode)));
    entry.flodesgrans = shared.Of(Bare(field(Flodesgrans)));
    entry.anm = field(Anm).Text();
    entry.utskrift = shared.Of(field(Utskrift));
    entry.pdfFile = field(PdfFile).Text();
    entry.key = field(Key).Text();
    return entry;
}

// Every row the program writes under a header with keys has all its fields and a whole key.
bool Torn(const std::vector<Span>& fields, const Layout& layout, std::size_t columns) {
    constexpr qsizetype KeySize = 30; // as PendingRows::NewId makes them
    const std::size_t key = static_cast<std::size_t>(layout[Key]);
    if (fields.size() < columns || fields.size() <= key) {
        return true;
    }
    return fields[key].size > 0 && fields[key].size < KeySize;
}

// Windows-1252's characters from 0x80 to 0x9F; the five it leaves out stay as they are, as
// Windows reads them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = utf8.decode(bytes);
    return !utf8.hasError();
}

// The text of a row for telling copies apart, where a row has no key.
QString WholeText(const JournalEntry& e) {
    return QStringList{e.printed,     e.measTime, e.message,  e.fastighet, e.dia,
                       e.sidA,        e.sidB,     e.langd,    e.area,      e.flode,
                       e.flodesgrans, e.anm,      e.utskrift, e.pdfFile}
        .join(QChar(0x1F));
}

} // namespace

QByteArray AsUtf8(const QByteArray& bytes) {
    if (bytes.startsWith(ByteOrderMark) || IsUtf8(bytes)) {
        return bytes;
    }
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte));
    }
    return text.toUtf8();
}

JournalEntries ReadAllJournals(const QString& folder) {
    JournalEntries all;
    const QDir dir(folder);
    if (!dir.exists()) {
        return all;
    }
    QStringList names;
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        if (IsJournalName(name)) {
            names.append(name);
        }
    }
    if (names.size() == 1) {
        return ReadJournalEntries(dir.filePath(names.front())); // nothing to count twice
    }
    std::vector<JournalEntries> journals;
    QStringList errors;
    int withoutKeys = 0; // journals holding rows without a key
    for (const QString& name : names) {
        journals.push_back(ReadJournalEntries(dir.filePath(name)));
        if (!journals.back().error.isEmpty()) {
            errors.append(QStringLiteral("%1: %2").arg(name, journals.back().error));
        }
        const auto& entries = journals.back().entries;
        withoutKeys += std::any_of(entries.cbegin(), entries.cend(),
                                   [](const JournalEntry& e) { return e.key.isEmpty(); })
                           ? 1
                           : 0;
    }
    QSet<QString> keys;
    QHash<QString, int> counted; // rows without a key: how often the journals read hold each
    for (JournalEntries& journal : journals) {
        QHash<QString, int> here;
        for (JournalEntry& entry : journal.entries) {
            if (!entry.key.isEmpty()) {
                if (!keys.contains(entry.key)) {
                    keys.insert(entry.key);
                    all.entries.push_back(std::move(entry));
                }
                continue;
            }
            if (withoutKeys < 2) {
                all.entries.push_back(std::move(entry));
                continue;
            }
            // A copy holds the rows of the journal it was made from: a row counts as often as the
            // journal holding it most often has it.
            const QString text = WholeText(entry);
            if (++here[text] > counted.value(text)) {
                all.entries.push_back(std::move(entry));
            }
        }
        for (auto it = here.cbegin(); it != here.cend(); ++it) {
            counted[it.key()] = std::max(counted.value(it.key()), it.value());
        }
    }
    all.error = errors.join(QStringLiteral("; "));
    return all;
}

std::vector<JournalEntry> ParseJournal(const QByteArray& bytes) {
    std::vector<JournalEntry> entries;
    entries.reserve(static_cast<std::size_t>(bytes.size() / 100));
    Layout layout = FirstLayout();
    std::size_t columns = 0;
    SharedTexts shared;
    SplitRows(bytes, [&](std::vector<Span>& fields) {
        // A journal started anew further down (or files put together) brings its own mark.
        Span& first = fields.front();
        if (first.size >= 3 && std::memcmp(first.data, ByteOrderMark.constData(), 3) == 0) {
            first.data += 3;
            first.size -= 3;
        }
        if (first.Is("Utskriven")) {
            layout = LayoutOf(fields);
            columns = fields.size();
        } else if (layout[Key] >= 0 && Torn(fields, layout, columns)) {
            // What a failed write or a crash left of a row, which was written whole after it.
        } else if (!(fields.size() == 1 && first.size == 0)) {
            entries.push_back(EntryOf(fields, layout, shared));
        }
    });
    return entries;
}

JournalEntries ReadJournalEntries(const QString& journalPath) {
    JournalEntries contents;
    QFile file(journalPath);
    if (!file.exists()) {
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    contents.entries = ParseJournal(AsUtf8(file.readAll()));
    return contents;
}

QString PdfPathOf(const QString& archiveFolder, const JournalEntry& entry) {
    if (entry.pdfFile.isEmpty()) {
        return {};
    }
    return archiveFolder + QLatin1Char('/') + entry.printed.left(4) + QLatin1Char('/') +
           entry.pdfFile;
}

const JournalEntry* LatestKeptCopy(const std::vector<JournalEntry>& entries,
                                   const MeasuredValues& measurement) {
    const QString time = OneSpaced(measurement.measTime);
    if (!LooksLikeTime(time)) {
        return nullptr;
    }
    const std::array<QString, 7> values{
        Comparable(measurement.dia),        Comparable(measurement.sidA),
        Comparable(measurement.sidB),       Comparable(measurement.langd),
        Comparable(measurement.area),       Comparable(measurement.flode),
        Comparable(measurement.flodesgrans)};
    const JournalEntry* latest = nullptr;
    for (const JournalEntry& entry : entries) {
        if (entry.measTime != time || (latest != nullptr && entry.printed < latest->printed)) {
            continue;
        }
        const std::array<QString, 7> kept{Comparable(entry.dia),        Comparable(entry.sidA),
                                          Comparable(entry.sidB),       Comparable(entry.langd),
                                          Comparable(entry.area),       Comparable(entry.flode),
                                          Comparable(entry.flodesgrans)};
        if (kept == values) {
            latest = &entry;
        }
    }
    return latest;
}

} // namespace archive
