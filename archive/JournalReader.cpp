#include "JournalReader.h"

#include <QFile>
#include <QHash>

#include <array>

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
    };
    return titles;
}

// The first layout, for rows in front of any header.
Layout FirstLayout() {
    return {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 11};
}

// A cell the writer marked as text with an apostrophe, so that a spreadsheet would not run it.
QString Unmarked(QString text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (text.size() >= 2 && text.front() == QLatin1Char('\'') && formulaStarts.contains(text[1])) {
        text.remove(0, 1);
    }
    return text;
}

// Splits the journal into rows of fields: ";" between fields, CR LF (or LF) after a row, a quoted
// field may hold either and "" for a quote.
template <typename OnRow> void SplitRows(const QByteArray& bytes, OnRow onRow) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    std::vector<QString> fields;
    QByteArray quoted;
    while (p < end) {
        fields.clear();
        for (;;) {
            if (p < end && *p == '"') {
                quoted.clear();
                ++p;
                while (p < end) {
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            quoted.append('"');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    quoted.append(*p++);
                }
                // Anything between the closing quote and the separator is kept as written.
                const char* const rest = p;
                while (p < end && *p != ';' && *p != '\r' && *p != '\n') {
                    ++p;
                }
                quoted.append(rest, static_cast<int>(p - rest));
                fields.push_back(QString::fromUtf8(quoted));
            } else {
                const char* const start = p;
                while (p < end && *p != ';' && *p != '\r' && *p != '\n') {
                    ++p;
                }
                fields.push_back(QString::fromUtf8(start, static_cast<int>(p - start)));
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

bool IsHeader(const std::vector<QString>& fields) {
    return !fields.empty() && fields.front() == QLatin1String("Utskriven");
}

Layout LayoutOf(const std::vector<QString>& header) {
    Layout layout;
    layout.fill(-1);
    const QHash<QString, Column>& titles = ColumnsByTitle();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto found = titles.constFind(header[i]);
        if (found != titles.constEnd() && layout[*found] < 0) {
            layout[*found] = static_cast<int>(i);
        }
    }
    return layout;
}

// "2010-03-07  09:45" and "2010-03-07 09:45" are the same time.
QString OneSpaced(const QString& text) {
    return text.simplified();
}

bool LooksLikeTime(const QString& text) {
    return text.size() == 16 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
           text[10] == QLatin1Char(' ') && text[13] == QLatin1Char(':') && text[0].isDigit();
}

// A value without its unit, as the later layout writes it: "200 mm" -> "200".
QString Bare(const QString& text) {
    static const QString units[] = {QStringLiteral(" l/s"), QStringLiteral(" m2"),
                                    QStringLiteral(" mm"), QStringLiteral(" m")};
    const QString trimmed = text.trimmed();
    for (const QString& unit : units) {
        if (trimmed.endsWith(unit)) {
            return trimmed.chopped(unit.size()).trimmed();
        }
    }
    return trimmed;
}

// A value for comparing: bare, and the same whichever decimal separator it was written with.
QString Comparable(const QString& text) {
    QString bare = Bare(text);
    bare.replace(QLatin1Char(','), QLatin1Char('.'));
    return bare;
}

JournalEntry EntryOf(const std::vector<QString>& fields, const Layout& layout) {
    const auto field = [&](Column column) {
        const int index = layout[column];
        return index >= 0 && static_cast<std::size_t>(index) < fields.size()
                   ? Unmarked(fields[static_cast<std::size_t>(index)])
                   : QString();
    };
    JournalEntry entry;
    entry.printed = field(Printed);
    const QString time = OneSpaced(field(MeasTime));
    entry.message = field(Message);
    if (LooksLikeTime(time) || time.isEmpty()) {
        entry.measTime = time;
    } else if (entry.message.isEmpty()) {
        // The first layout kept the message in the time's column.
        entry.message = time;
    }
    entry.fastighet = field(Fastighet);
    entry.dia = Bare(field(Dia));
    entry.sidA = Bare(field(SidA));
    entry.sidB = Bare(field(SidB));
    entry.langd = Bare(field(Langd));
    entry.area = Bare(field(Area));
    entry.flode = Bare(field(Flode));
    entry.flodesgrans = Bare(field(Flodesgrans));
    entry.anm = field(Anm);
    entry.utskrift = field(Utskrift);
    entry.pdfFile = field(PdfFile);
    return entry;
}

} // namespace

std::vector<JournalEntry> ParseJournal(const QByteArray& bytes) {
    std::vector<JournalEntry> entries;
    entries.reserve(static_cast<std::size_t>(bytes.size() / 100));
    Layout layout = FirstLayout();
    SplitRows(bytes, [&](std::vector<QString>& fields) {
        // A journal started anew further down (or files put together) brings its own mark.
        if (!fields.empty() && fields.front().startsWith(QChar(0xFEFF))) {
            fields.front().remove(0, 1);
        }
        if (IsHeader(fields)) {
            layout = LayoutOf(fields);
        } else if (!(fields.size() == 1 && fields.front().isEmpty())) {
            entries.push_back(EntryOf(fields, layout));
        }
    });
    return entries;
}

JournalContents ReadJournal(const QString& journalPath) {
    JournalContents contents;
    QFile file(journalPath);
    if (!file.exists()) {
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    contents.entries = ParseJournal(file.readAll());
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
