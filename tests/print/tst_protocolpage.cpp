// The protocol page as lines and sizes, compared whole against the page the operator expects.
#include "ProtocolPage.h"

#include <QTest>

using print::PageLine;
using print::ProtocolFields;

namespace {

using Overrides = QList<QPair<int, QString>>;

const QDate PrintDate(2024, 1, 5);

ProtocolFields RoundFlue() {
    ProtocolFields f;
    f.fastighet = QStringLiteral("Storgatan 1:23");
    f.measTime = QStringLiteral("2010-03-07  09:45");
    f.dia = QStringLiteral("200 mm");
    f.langd = QStringLiteral("2.5 m");
    f.area = QStringLiteral("12.34 m2");
    f.flode = QStringLiteral("0.0 l/s");
    f.flodesgrans = QStringLiteral("0.50 l/s");
    f.anm = QStringLiteral("Godkänd");
    return f;
}

// The page for RoundFlue(), written out in full so that every label, space and size is checked.
QList<PageLine> RoundFluePage() {
    const QString empty;
    return {
        {QStringLiteral("             Protokoll för läckagemätning"), 32},
        {empty, 32},
        {QStringLiteral("                                         Utskriftsdatum 2024-01-05"), 18},
        {empty, 18},
        {empty, 18},
        {QStringLiteral("          Fastighetsbeteckning:     "), 18},
        {QStringLiteral("          Storgatan 1:23"), 18},
        {empty, 18},
        {empty, 18},
        {QStringLiteral("          Tidpunkt för mätning:     2010-03-07  09:45"), 18},
        {empty, 18},
        {QStringLiteral("          Diameter:                 200 mm"), 18},
        {empty, 18},
        {QStringLiteral("          Sida A och B:               "), 18},
        {empty, 18},
        {QStringLiteral("          Skorstenslängd:           2.5 m"), 18},
        {empty, 18},
        {QStringLiteral("          Skorstensarea:            12.34 m2"), 18},
        {empty, 18},
        {QStringLiteral("          Läckflöde:                0.0 l/s"), 18},
        {empty, 18},
        {QStringLiteral("          Flödesgräns:              0.50 l/s"), 18},
        {empty, 18},
        {QStringLiteral("          Anmärkning:               Godkänd"), 18},
        {empty, 18},
        {empty, 18},
        {empty, 18},
        {QStringLiteral("          Signatur:________________________________________"), 18},
        {empty, 18},
    };
}

enum Line { Property = 6, Time = 9, Diameter = 11, Sides = 13, Length = 15, Remark = 23 };

} // namespace

Q_DECLARE_METATYPE(ProtocolFields)

class TestProtocolPage : public QObject {
    Q_OBJECT

private slots:
    void composesTheWholePage_data() {
        QTest::addColumn<ProtocolFields>("fields");
        QTest::addColumn<Overrides>("changedLines");

        QTest::newRow("round flue: sides line is the label and two spaces")
            << RoundFlue() << Overrides{};

        ProtocolFields rect = RoundFlue();
        rect.dia.clear();
        rect.sidA = QStringLiteral("150 mm");
        rect.sidB = QStringLiteral("100 mm");
        QTest::newRow("rectangular flue")
            << rect
            << Overrides{
                   {Diameter, QStringLiteral("          Diameter:                 ")},
                   {Sides, QStringLiteral("          Sida A och B:             150 mm  100 mm")}};

        ProtocolFields multi = RoundFlue();
        multi.fastighet = QStringLiteral("Kv. Eken 4\r\nByggnad B");
        multi.anm = QStringLiteral("Rad ett\nRad två\n");
        QTest::newRow("multi-line property and remark keep their breaks")
            << multi
            << Overrides{{Property, QStringLiteral("          Kv. Eken 4\r\nByggnad B")},
                         {Remark, QStringLiteral(
                                      "          Anmärkning:               Rad ett\nRad två\n")}};

        ProtocolFields spaced = RoundFlue();
        spaced.fastighet = QStringLiteral("  Kv. Eken 4 ");
        spaced.measTime = QStringLiteral("   2010-03-07  09:45");
        spaced.sidA = QStringLiteral(" 150 mm");
        spaced.sidB = QStringLiteral("  100 mm ");
        spaced.langd = QStringLiteral("\t2.5 m");
        spaced.anm = QStringLiteral("  Godkänd");
        QTest::newRow("values lose leading spaces only; property and remark keep theirs")
            << spaced
            << Overrides{
                   {Property, QStringLiteral("            Kv. Eken 4 ")},
                   {Time, QStringLiteral("          Tidpunkt för mätning:     2010-03-07  09:45")},
                   {Sides, QStringLiteral("          Sida A och B:             150 mm  100 mm ")},
                   {Length, QStringLiteral("          Skorstenslängd:           \t2.5 m")},
                   {Remark, QStringLiteral("          Anmärkning:                 Godkänd")}};

        ProtocolFields noMeasurement = RoundFlue();
        noMeasurement.measTime = QStringLiteral("Inga lagrade mätvärden");
        QTest::newRow("later connect without measurement keeps the older values")
            << noMeasurement
            << Overrides{{Time, QStringLiteral(
                                    "          Tidpunkt för mätning:     Inga lagrade mätvärden")}};
    }

    void composesTheWholePage() {
        QFETCH(ProtocolFields, fields);
        QFETCH(Overrides, changedLines);

        QList<PageLine> expected = RoundFluePage();
        for (const auto& [index, text] : changedLines) {
            expected[index].text = text;
        }
        const QList<PageLine> page = print::ComposeProtocolPage(fields, PrintDate);

        QCOMPARE(page.size(), expected.size());
        for (qsizetype i = 0; i < page.size(); ++i) {
            QVERIFY2(page[i] == expected[i], qPrintable(QStringLiteral("line %1: got [%2] %3 pt, "
                                                                       "expected [%4] %5 pt")
                                                            .arg(i)
                                                            .arg(page[i].text)
                                                            .arg(page[i].pointSize)
                                                            .arg(expected[i].text)
                                                            .arg(expected[i].pointSize)));
        }
    }
};

QTEST_GUILESS_MAIN(TestProtocolPage)
#include "tst_protocolpage.moc"
