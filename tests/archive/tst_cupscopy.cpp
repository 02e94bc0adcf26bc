// The kept PDF copy against the real print: Skriv ut in the window prints on a private CUPS queue
// (a PDF printer as the default) and keeps its copy; both documents must read the same, line for
// line and space for space.

#include "ArchiveRig.h"
#include "PrivateCups.h"
#include "WindowFixture.h"

#include <QLocale>
#include <QTest>

namespace {

constexpr int JobTimeoutMs = 60000;
const QString Queue = QStringLiteral("lackprov-pdf");
// 2010-03-08 10:30, rectangular 150 x 100 mm, 4.5 m, 2.56 m2, 2.1 l/s, limit 1.00 l/s
const std::string Rectangular =
    std::string("1003081030") + "00" + "96" + "64" + "2D" + "0100" + "0015" + "0064";

QString LayoutText(const QString& pdf) {
    QString text;
    const QString error = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    return error.isEmpty() ? text : error;
}

} // namespace

class TestCupsCopy : public QObject {
    Q_OBJECT
public:
    explicit TestCupsCopy(PrivateCups& cups) : cups_(cups) {}

private slots:
    void initTestCase() {
        if (!PrivateCups::Installed()) {
            QSKIP("cupsd is not installed (package cups): the real print queue test cannot run");
        }
        for (const QString& error :
             {cups_.Start(), cups_.AddPdfQueue(Queue), cups_.MakeDefault(Queue)}) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    void keptCopyReadsAsThePrintedPage() {
        ArchiveRig rig;
        Trace trace;
        SimInstrument instrument(trace);
        VirtualPlatform platform(trace, {2010, 3, 9, 14, 5, 0});
        Module1 link(instrument, platform);
        print::DefaultPrinter printer;
        ScriptedDialogs dialogs;
        instrument.SetRecords({Rectangular});
        Form1 form(link, platform, printer, dialogs, rig.archive.get());
        form.show();
        form.findChild<QPushButton*>(QStringLiteral("cmdAnslut"))->click();
        form.findChild<QPlainTextEdit*>(QStringLiteral("txtFastighet"))
            ->setPlainText(QStringLiteral("Kv. Eken 4\nByggnad B"));
        form.findChild<QPlainTextEdit*>(QStringLiteral("txtAnm"))
            ->setPlainText(QStringLiteral("Tät, godkänd"));

        const qsizetype before = cups_.SpooledDocuments().size();
        form.findChild<QPushButton*>(QStringLiteral("cmdSkrivUt"))->click();
        QVERIFY(rig.archive->WaitUntilIdle(JobTimeoutMs));
        QCoreApplication::sendPostedEvents();
        const QString error = cups_.WaitUntilNoJobsPending(JobTimeoutMs);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList spooled = cups_.SpooledDocuments().mid(before);
        QCOMPARE(spooled.size(), 1);
        QCOMPARE(dialogs.printProblems, QStringList());

        const QString copy =
            rig.Folder() + QStringLiteral("/2010/2010-03-09 1405 Kv. Eken 4, KONTORET.pdf");
        QVERIFY(QFileInfo::exists(copy));
        const QString printed = LayoutText(spooled[0]);
        QVERIFY2(printed.contains(QStringLiteral("Sida A och B:")), qPrintable(printed));
        QCOMPARE(LayoutText(copy).split(QLatin1Char('\n')), printed.split(QLatin1Char('\n')));
        // The journal names the queue the page went to.
        QCOMPARE(ReadCsv(Contents(rig.Journal())).value(1).value(12),
                 QStringLiteral("utskrivet på ") + Queue);
    }

private:
    PrivateCups& cups_;
};

int main(int argc, char** argv) {
    PrivateCups cups; // before the application: CUPS clients read the server address once
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    TestCupsCopy test(cups);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cupscopy.moc"
