// The operator's road to paper: Connect and Next against the simulated instrument, then Print on
// the real default printer (a private CUPS queue); the spooled PDF is read back.
#include "Dialogs.h"
#include "Form1.h"
#include "Module1.h"
#include "PrivateCups.h"
#include "ProtocolPrinter.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "VirtualPlatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int JobTimeoutMs = 60000;
const QString Queue = QStringLiteral("lackprov-pdf");

// Round flue, 200 mm; then a rectangular one, 150 x 100 mm.
// Fields: minute stamp, diameter, side A, side B, length, area, leak flow, flow limit.
const std::string RoundRecord =
    std::string("1003070945") + "C8" + "00" + "00" + "19" + "04D2" + "0000" + "0032";
const std::string RectangularRecord =
    std::string("1003081030") + "00" + "96" + "64" + "2D" + "0100" + "0015" + "0064";

// A record with the given time stamp and sizes; the other fields as in the round record.
std::string Record(const char* stamp, const char* sizes) {
    return std::string(stamp) + sizes + "19" + "04D2" + "0000" + "0032";
}

class RecordedDialogs final : public Dialogs {
public:
    bool ConfirmErase(QWidget* /*parent*/) override { return false; }
    void ShowPrintProblem(QWidget* /*parent*/, const QString& text) override {
        problems.append(text);
    }
    void ShowPrintNote(QWidget* /*parent*/, const QString& text) override { notes.append(text); }
    QStringList problems;
    QStringList notes;
};

struct PrintingWindow {
    PrintingWindow()
        : instrument(trace), platform(trace, {2010, 3, 9, 14, 5, 0}), link(instrument, platform),
          form(link, platform, printer, dialogs) {
        instrument.SetRecords({RoundRecord, RectangularRecord});
        form.show();
    }
    QString Text(const char* name) const {
        return form.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    void Click(const char* name) {
        form.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    void Type(const char* name, const QString& text) {
        form.findChild<QPlainTextEdit*>(QString::fromLatin1(name))->setPlainText(text);
    }

    Trace trace;
    SimInstrument instrument;
    VirtualPlatform platform;
    Module1 link;
    print::DefaultPrinter printer;
    RecordedDialogs dialogs;
    Form1 form;
};

QStringList TextLines(const QString& pdf) {
    QString text;
    const QString error = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    if (!error.isEmpty()) {
        return {error};
    }
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]")))) {
        if (const QString folded = line.simplified(); !folded.isEmpty()) {
            lines.append(folded);
        }
    }
    return lines;
}

QString PageCount(const QString& pdf) {
    QString info;
    RunTool(QStringLiteral("pdfinfo"), {pdf}, &info);
    return QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"),
                              QRegularExpression::MultilineOption)
        .match(info)
        .captured(1);
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestPrintFromWindow : public QObject {
    Q_OBJECT

public:
    explicit TestPrintFromWindow(PrivateCups& cups) : cups_(cups) {}

private:
    QString PrintedDocument(PrintingWindow& window) {
        const qsizetype before = cups_.SpooledDocuments().size();
        window.Click("cmdSkrivUt");
        if (const QString error = cups_.WaitUntilNoJobsPending(JobTimeoutMs); !error.isEmpty()) {
            return error;
        }
        const QStringList added = cups_.SpooledDocuments().mid(before);
        return added.size() == 1 ? added[0] : QStringLiteral("%1 jobs queued").arg(added.size());
    }

    PrivateCups& cups_;

private slots:
    void initTestCase() {
        if (!PrivateCups::Installed()) {
            QSKIP("cupsd is not installed (package cups): the real print queue test cannot run");
        }
        QString error = cups_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = cups_.AddPdfQueue(Queue);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = cups_.MakeDefault(Queue);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void printsTheShownMeasurementWithTheOperatorsTexts() {
        PrintingWindow window;
        window.Click("cmdAnslut");
        window.Click("cmdRight");
        window.Type("txtFastighet", QStringLiteral("Kv. Eken 4\nByggnad B"));
        window.Type("txtAnm", QStringLiteral("Tät, godkänd"));

        const QString pdf = PrintedDocument(window);
        QVERIFY2(pdf.startsWith(cups_.Folder()), qPrintable(pdf));
        QCOMPARE(window.dialogs.problems, QStringList());
        QCOMPARE(PageCount(pdf), QStringLiteral("1"));
        QCOMPARE(TextLines(pdf),
                 (QStringList{
                     QStringLiteral("Protokoll för läckagemätning"),
                     QStringLiteral("Utskriftsdatum 2010-03-09"),
                     QStringLiteral("Fastighetsbeteckning:"),
                     QStringLiteral("Kv. Eken 4"),
                     QStringLiteral("Byggnad B"),
                     QStringLiteral("Tidpunkt för mätning: 2010-03-08 10:30"),
                     QStringLiteral("Diameter:"),
                     QStringLiteral("Sida A och B: 150 mm 100 mm"),
                     QStringLiteral("Skorstenslängd: 4,5 m"),
                     QStringLiteral("Skorstensarea: 2,56 m2"),
                     QStringLiteral("Läckflöde: 2,1 l/s"),
                     QStringLiteral("Flödesgräns: 1,00 l/s"),
                     QStringLiteral("Anmärkning: Tät, godkänd"),
                     QStringLiteral("Signatur:________________________________________"),
                 }));
    }

    // Each shape of flue after each other: what the boxes show, and what the paper says, is the
    // sizes this record gives and never one that the measurement before it gave.
    void sizesShownAndPrintedAreTheRecordsOwn_data() {
        QTest::addColumn<std::string>("before");
        QTest::addColumn<std::string>("after");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::addColumn<QStringList>("expectedLines");

        struct Shape {
            const char* name;
            const char* sizes; // diameter, side A, side B
            QStringList boxes;
            QStringList lines;
        };
        const Shape shapes[] = {
            {"round", "C80000", {"200 mm", "", ""}, {"Diameter: 200 mm", "Sida A och B:"}},
            {"rectangular",
             "009664",
             {"", "150 mm", "100 mm"},
             {"Diameter:", "Sida A och B: 150 mm 100 mm"}},
            {"no size", "000000", {"", "", ""}, {"Diameter:", "Sida A och B:"}},
            {"side A only", "005A00", {"", "90 mm", ""}, {"Diameter:", "Sida A och B: 90 mm"}},
            {"diameter and side A",
             "A07800",
             {"", "120 mm", ""},
             {"Diameter:", "Sida A och B: 120 mm"}},
        };
        for (const Shape& before : shapes) {
            for (const Shape& after : shapes) {
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 after %2").arg(after.name, before.name)))
                    << Record("1003070945", before.sizes) << Record("1003081030", after.sizes)
                    << after.boxes << after.lines;
            }
        }
    }
    void sizesShownAndPrintedAreTheRecordsOwn() {
        QFETCH(std::string, before);
        QFETCH(std::string, after);
        QFETCH(QStringList, expectedBoxes);
        QFETCH(QStringList, expectedLines);

        PrintingWindow window;
        window.instrument.SetRecords({before, after});
        window.Click("cmdAnslut");
        window.Click("cmdRight");
        QCOMPARE(
            (QStringList{window.Text("txtDia"), window.Text("txtSidA"), window.Text("txtSidB")}),
            expectedBoxes);

        const QString pdf = PrintedDocument(window);
        QVERIFY2(pdf.startsWith(cups_.Folder()), qPrintable(pdf));
        const QStringList lines = TextLines(pdf);
        const qsizetype diameter = lines.indexOf(QRegularExpression(QStringLiteral("Diameter:.*")));
        QVERIFY2(diameter > 0, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.mid(diameter - 1, 3),
                 QStringList{QStringLiteral("Tidpunkt för mätning: 2010-03-08 10:30")} +
                     expectedLines);
    }

    void laterConnectWithoutMeasurementPrintsNoOlderValue() {
        PrintingWindow window;
        window.Click("cmdAnslut");
        window.Click("cmdRight");
        window.instrument.SetRecords({});
        window.Click("cmdAnslut");

        const QString pdf = PrintedDocument(window);
        QVERIFY2(pdf.startsWith(cups_.Folder()), qPrintable(pdf));
        QCOMPARE(TextLines(pdf).mid(3, 8),
                 (QStringList{
                     QStringLiteral("Fastighetsbeteckning"),
                     QStringLiteral("Tidpunkt för mätning: Inga lagrade mätvärden"),
                     QStringLiteral("Diameter:"),
                     QStringLiteral("Sida A och B:"),
                     QStringLiteral("Skorstenslängd:"),
                     QStringLiteral("Skorstensarea:"),
                     QStringLiteral("Läckflöde:"),
                     QStringLiteral("Flödesgräns:"),
                 }));
    }
};

int main(int argc, char** argv) {
    PrivateCups cups; // before the application: CUPS clients read the server address once
    QApplication app(argc, argv);
    // Swedish settings, as at the operator's desk: decimal commas on the protocol.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    TestPrintFromWindow test(cups);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printfromwindow.moc"
