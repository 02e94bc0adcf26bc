#include "ProtocolPage.h"

namespace print {
namespace {

// A label and its value are printed back to back: the spaces inside the labels do the layout.
// Ten leading spaces make the left margin and every label from the property to the remark is
// padded to 36 characters, so the values stand in one column.
const QString TitleText = QStringLiteral("             Protokoll för läckagemätning");
const QString PrintDateLabel =
    QStringLiteral("                                         Utskriftsdatum ");
const QString PropertyLabel = QStringLiteral("          Fastighetsbeteckning:     ");
const QString PropertyIndent = QStringLiteral("          ");
const QString TimeLabel = QStringLiteral("          Tidpunkt för mätning:     ");
const QString DiameterLabel = QStringLiteral("          Diameter:                 ");
const QString SidesLabel = QStringLiteral("          Sida A och B:             ");
const QString LengthLabel = QStringLiteral("          Skorstenslängd:           ");
const QString AreaLabel = QStringLiteral("          Skorstensarea:            ");
const QString LeakFlowLabel = QStringLiteral("          Läckflöde:                ");
const QString FlowLimitLabel = QStringLiteral("          Flödesgräns:              ");
const QString RemarkLabel = QStringLiteral("          Anmärkning:               ");
const QString SignatureLine =
    QStringLiteral("          Signatur:________________________________________");

// Only leading spaces go: tabs or line breaks the operator typed stay on the protocol.
QString TrimLeadingSpaces(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    return text.mid(first);
}

class PageBuilder {
public:
    void Add(const QString& text, int pointSize = BodyPointSize) {
        lines_.append(PageLine{text, pointSize});
    }
    void AddEmpty(int count, int pointSize = BodyPointSize) {
        for (int i = 0; i < count; ++i) {
            Add(QString(), pointSize);
        }
    }
    QList<PageLine> Take() { return std::move(lines_); }

private:
    QList<PageLine> lines_;
};

} // namespace

QList<PageLine> ComposeProtocolPage(const ProtocolFields& fields, const QDate& printDate) {
    PageBuilder page;
    page.Add(TitleText, TitlePointSize);
    page.AddEmpty(1, TitlePointSize);

    page.Add(PrintDateLabel + printDate.toString(QStringLiteral("yyyy-MM-dd")));
    page.AddEmpty(2);

    page.Add(PropertyLabel);
    page.Add(PropertyIndent + fields.fastighet);
    page.AddEmpty(2);

    page.Add(TimeLabel + TrimLeadingSpaces(fields.measTime));
    page.AddEmpty(1);
    page.Add(DiameterLabel + TrimLeadingSpaces(fields.dia));
    page.AddEmpty(1);
    page.Add(SidesLabel + TrimLeadingSpaces(fields.sidA) + QStringLiteral("  ") +
             TrimLeadingSpaces(fields.sidB));
    page.AddEmpty(1);
    page.Add(LengthLabel + TrimLeadingSpaces(fields.langd));
    page.AddEmpty(1);
    page.Add(AreaLabel + TrimLeadingSpaces(fields.area));
    page.AddEmpty(1);
    page.Add(LeakFlowLabel + TrimLeadingSpaces(fields.flode));
    page.AddEmpty(1);
    page.Add(FlowLimitLabel + TrimLeadingSpaces(fields.flodesgrans));
    page.AddEmpty(1);

    page.Add(RemarkLabel + fields.anm);
    page.AddEmpty(3);
    page.Add(SignatureLine);
    page.AddEmpty(1);
    return page.Take();
}

} // namespace print
