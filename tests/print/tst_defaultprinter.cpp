// DefaultPrinter against a real CUPS scheduler of the test's own, read back from the PDF it
// spooled.
#include "PrivateCups.h"
#include "ProtocolPage.h"
#include "ProtocolPrinter.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using print::PrintOutcome;

namespace {

constexpr int JobTimeoutMs = 60000;
const QString Queue = QStringLiteral("lackprov-pdf");

print::ProtocolFields ShownMeasurement() {
    print::ProtocolFields f;
    f.fastighet = QStringLiteral("Kv. Eken 4\nByggnad B");
    f.measTime = QStringLiteral("2010-03-07  09:45");
    f.sidA = QStringLiteral("150 mm");
    f.sidB = QStringLiteral("100 mm");
    f.langd = QStringLiteral("2.5 m");
    f.area = QStringLiteral("12.34 m2");
    f.flode = QStringLiteral("0.0 l/s");
    f.flodesgrans = QStringLiteral("0.50 l/s");
    f.anm = QStringLiteral("Tät, godkänd");
    return f;
}

// What the sheet must say, in order, as pdftotext reads it (runs of spaces folded).
const QStringList ShownMeasurementText{
    QStringLiteral("Protokoll för läckagemätning"),
    QStringLiteral("Utskriftsdatum 2024-01-05"),
    QStringLiteral("Fastighetsbeteckning:"),
    QStringLiteral("Kv. Eken 4"),
    QStringLiteral("Byggnad B"),
    QStringLiteral("Tidpunkt för mätning: 2010-03-07 09:45"),
    QStringLiteral("Diameter:"),
    QStringLiteral("Sida A och B: 150 mm 100 mm"),
    QStringLiteral("Skorstenslängd: 2.5 m"),
    QStringLiteral("Skorstensarea: 12.34 m2"),
    QStringLiteral("Läckflöde: 0.0 l/s"),
    QStringLiteral("Flödesgräns: 0.50 l/s"),
    QStringLiteral("Anmärkning: Tät, godkänd"),
    QStringLiteral("Signatur:________________________________________"),
};

QStringList TextLines(const QString& pdf, QString* error) {
    QString text;
    *error = RunTool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]")))) {
        const QString folded = line.simplified();
        if (!folded.isEmpty()) {
            lines.append(folded);
        }
    }
    return lines;
}

QString PdfInfo(const QString& pdf, const QString& field) {
    QString info;
    if (!RunTool(QStringLiteral("pdfinfo"), {pdf}, &info).isEmpty()) {
        return {};
    }
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

QByteArray Rendered(const QString& pdf, const QString& outputPrefix) {
    if (!RunTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                  QStringLiteral("-singlefile"), pdf, outputPrefix})
             .isEmpty()) {
        return {};
    }
    QFile image(outputPrefix + QStringLiteral(".pgm"));
    return image.open(QIODevice::ReadOnly) ? image.readAll() : QByteArray();
}

} // namespace

class TestDefaultPrinter : public QObject {
    Q_OBJECT

public:
    explicit TestDefaultPrinter(PrivateCups& cups) : cups_(cups) {}

private:
    // Prints one page and hands back the documents the scheduler received for it.
    QStringList PrintAndCollect(const print::ProtocolFields& fields, int times = 1) {
        const qsizetype before = cups_.SpooledDocuments().size();
        print::DefaultPrinter printer;
        const auto page = print::ComposeProtocolPage(fields, QDate(2024, 1, 5));
        for (int i = 0; i < times; ++i) {
            if (printer.Print(page) != PrintOutcome::Printed) {
                return {};
            }
        }
        if (const QString error = cups_.WaitUntilNoJobsPending(JobTimeoutMs); !error.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        return cups_.SpooledDocuments().mid(before);
    }

    PrivateCups& cups_;

private slots:
    void initTestCase() {
        if (!PrivateCups::Installed()) {
            QSKIP("cupsd is not installed (package cups): the real print queue test cannot run");
        }
        const QString error = cups_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Runs before any default exists; the rows build on each other in order.
    void withoutDefaultPrinterNothingIsQueued_data() {
        QTest::addColumn<bool>("queueExists");
        QTest::newRow("no queue at all") << false;
        QTest::newRow("a queue, none set as default") << true;
    }
    void withoutDefaultPrinterNothingIsQueued() {
        QFETCH(bool, queueExists);
        if (queueExists) {
            const QString error = cups_.AddPdfQueue(Queue);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        print::DefaultPrinter printer;
        const auto page = print::ComposeProtocolPage(ShownMeasurement(), QDate(2024, 1, 5));

        QCOMPARE(printer.Print(page), PrintOutcome::NoDefaultPrinter);
        QCOMPARE(cups_.AllJobs(), QStringList());
        QCOMPARE(cups_.SpooledDocuments(), QStringList());
    }

    void printsOnePageWithEveryLineInOrder() {
        QString error = cups_.AddPdfQueue(Queue);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = cups_.MakeDefault(Queue);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QStringList documents = PrintAndCollect(ShownMeasurement());
        QCOMPARE(documents.size(), 1);
        QString readError;
        QCOMPARE(TextLines(documents[0], &readError), ShownMeasurementText);
        QVERIFY2(readError.isEmpty(), qPrintable(readError));
        QCOMPARE(PdfInfo(documents[0], QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(cups_.JobName(documents[0], JobTimeoutMs), QStringLiteral("lackprov"));

        QString fonts;
        QVERIFY(RunTool(QStringLiteral("pdffonts"), {documents[0]}, &fonts).isEmpty());
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")) ||
                     fonts.contains(QStringLiteral("Arial")),
                 qPrintable(QStringLiteral("\"Ariel\" fell back to another face:\n") + fonts));
    }

    void printingTwiceGivesTwoIdenticalPages() {
        const QStringList documents = PrintAndCollect(ShownMeasurement(), 2);
        QCOMPARE(documents.size(), 2);
        QString readError;
        QCOMPARE(TextLines(documents[0], &readError), ShownMeasurementText);
        QCOMPARE(TextLines(documents[1], &readError), ShownMeasurementText);
        const QByteArray first = Rendered(documents[0], cups_.Folder() + QStringLiteral("/first"));
        const QByteArray second =
            Rendered(documents[1], cups_.Folder() + QStringLiteral("/second"));
        QVERIFY(!first.isEmpty());
        QVERIFY(first == second);
    }

    // The sheet's height is finite: a long remark must continue on a second sheet, not vanish.
    void aRemarkTooLongForTheSheetContinuesOverleaf() {
        print::ProtocolFields fields = ShownMeasurement();
        QStringList remark;
        for (int i = 1; i <= 30; ++i) {
            remark.append(QStringLiteral("Rad %1").arg(i));
        }
        fields.anm = remark.join(QStringLiteral("\r\n"));

        const QStringList documents = PrintAndCollect(fields);
        QCOMPARE(documents.size(), 1);
        QCOMPARE(PdfInfo(documents[0], QStringLiteral("Pages")), QStringLiteral("2"));
        QString readError;
        const QStringList lines = TextLines(documents[0], &readError);
        QStringList expected = ShownMeasurementText.mid(0, 12);
        expected.append(QStringLiteral("Anmärkning: Rad 1"));
        expected.append(remark.mid(1));
        expected.append(ShownMeasurementText.last());
        QCOMPARE(lines, expected);
    }
};

int main(int argc, char** argv) {
    PrivateCups cups; // before the application: CUPS clients read the server address once
    QGuiApplication app(argc, argv);
    TestDefaultPrinter test(cups);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_defaultprinter.moc"
