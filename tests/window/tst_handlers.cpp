// The operator's commands against the simulated instrument on a virtual clock: the exact calls,
// bytes and pauses each click makes, the log it leaves, and what the window then shows.

#include "TraceLines.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// 2010-03-07 09:45, round flue 200 mm, 2.5 m, 12.34 m2, 2.5 l/s, limit 0.50 l/s
const std::string Round = "1003070945C800001904D200190032";
// 2010-03-08 10:15, rectangular 150 x 100 mm, 4.5 m, 1.50 m2, 1.2 l/s, limit 1.00 l/s
const std::string Rectangular = "10030810150096642D0096000C0064";
// 2010-03-09 11:30, round flue 160 mm, 6.0 m, 8.04 m2, 0.0 l/s, limit 0.80 l/s
const std::string Third = "1003091130A000003C032400000050";

using Lines = QStringList;

QString Q(const std::string& bytes) {
    return QString::fromStdString(Trace::Quote(bytes));
}

Lines Configure(int listed = 1) {
    return {QStringLiteral("FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=%1").arg(listed),
            "FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 \"FT232R USB UART\"",
            "FT_OpenEx(\"FT232R USB UART\", OPEN_BY_DESCRIPTION) -> 0",
            "FT_SetBaudRate(9600) -> 0",
            "FT_SetDataCharacteristics(8, 0, 0) -> 0",
            "FT_SetFlowControl(0, 0, 0) -> 0",
            "FT_SetTimeouts(5000, 0) -> 0"};
}

Lines Read(const std::string& reply) {
    return {"Sleep(500)", QStringLiteral("FT_GetStatus() -> 0 rx=%1").arg(reply.size()),
            QStringLiteral("FT_Read(%1) -> 0 %2").arg(reply.size()).arg(Q(reply))};
}

QString Write(const std::string& bytes, int status = 0) {
    return QStringLiteral("FT_Write(%1, %2) -> %3").arg(Q(bytes)).arg(bytes.size()).arg(status);
}

QString CountReply(int count) {
    return QStringLiteral("#C%1\r\n").arg(count, 2, 16, QLatin1Char('0')).toUpper();
}

const QString ConnectedLog = QStringLiteral(
    "Antal funna enheter =  1\r\nBeskrivning = FT232R\r\nOpen =  0\r\nSet BaudRate =  0\r\n"
    "Set Characteristics =  0\r\nSet FlowControl =  0\r\nSet Timeouts =  0\r\nWrite =  0");

std::vector<std::string> Records(int count) {
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        // Distinct time stamps: day = i + 1, so a stale record is told from the right one.
        records.push_back(QStringLiteral("1004%1%2C800001904D200190032")
                              .arg(i + 1, 2, 10, QLatin1Char('0'))
                              .arg(1000 + i, 4, 10, QLatin1Char('0'))
                              .toStdString());
    }
    return records;
}

// Forwards to the virtual platform and lets a test act while a handler pauses, as a person
// clicking into a frozen window would.
class PausingPlatform final : public Platform {
public:
    explicit PausingPlatform(VirtualPlatform& inner) : inner_(inner) {}
    void Sleep(int ms) override {
        inner_.Sleep(ms);
        if (duringPause) {
            std::exchange(duringPause, nullptr)();
        }
    }
    LocalDateTime Now() override { return inner_.Now(); }
    std::function<void()> duringPause;

private:
    VirtualPlatform& inner_;
};

} // namespace

Q_DECLARE_METATYPE(print::PrintOutcome)

class TestHandlers : public QObject {
    Q_OBJECT
private slots:
    void clicksSendExactlyTheProtocol_data();
    void clicksSendExactlyTheProtocol();
    void connectShowsTheFirstMeasurement();
    void connectWithNothingStored();
    void connectWithoutDevice();
    void browsingPastTenSendsNoSelection();
    void nothingStoredAfterASecondConnect();
    void dateTimeLineCarriesTheTimeItIsSent();
    void eraseAsksFirst_data();
    void eraseAsksFirst();
    void exitSendsQuitOnceHoweverLeft();
    void clicksDuringAPauseRunAfterTheHandler();
    void everyFailingCallLeavesNoStaleMeasurement();
    void bytesLeftInFrontOfARecordAreNotShownAsIt();
    void printTellsWhenNothingWasPrinted_data();
    void printTellsWhenNothingWasPrinted();
    void printProblemIsAMessageBox();
};

void TestHandlers::clicksSendExactlyTheProtocol_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expectedTrace");
    QTest::addColumn<QString>("expectedLog");

    const std::string r1 = Round + "\r\n";
    const std::string r2 = Rectangular + "\r\n";
    const std::string r3 = Third + "\r\n";
    const std::string line = "2010-03-07 09:45\r\n";
    const std::string lineLater = "2010-03-07 09:46\r\n";
    const std::string lineLatest = "2010-03-07 09:48\r\n";

    QTest::newRow("connect, 3 stored")
        << 3 << Lines{} << "cmdAnslut"
        << ""
        << Configure() + Lines{Write("X"), "Sleep(1000)"} + Read(CountReply(3).toStdString()) +
               Lines{Write("1"), "Sleep(500)", Write(line)} + Read(r1)
        << ConnectedLog;
    QTest::newRow("connect, 0 stored")
        << 0 << Lines{} << "cmdAnslut"
        << "" << Configure() + Lines{Write("X"), "Sleep(1000)"} + Read(CountReply(0).toStdString())
        << ConnectedLog;
    QTest::newRow("connect twice")
        << 3 << Lines{"cmdAnslut"} << "cmdAnslut"
        << ""
        << Lines{Configure().mid(0, 2)} +
               Lines{"FT_OpenEx(\"FT232R USB UART\", OPEN_BY_DESCRIPTION) -> 3"} +
               Configure().mid(3) + Lines{Write("X"), "Sleep(1000)"} +
               Read(CountReply(3).toStdString()) +
               Lines{Write("1"), "Sleep(500)", Write(lineLater)} + Read(r1)
        << QString(ConnectedLog).replace("Open =  0", "Open =  3");
    QTest::newRow("previous at 1")
        << 3 << Lines{"cmdAnslut"} << "cmdLeft"
        << "" << Lines{Write("1"), "Sleep(200)"} + Read(r1) << ConnectedLog + "\r\nWrite OK";
    QTest::newRow("next to 2") << 3 << Lines{"cmdAnslut"} << "cmdRight"
                               << "" << Lines{Write("2"), "Sleep(200)", Write(lineLater)} + Read(r2)
                               << ConnectedLog + "\r\nWrite OK";
    QTest::newRow("next at the last")
        << 3 << Lines{"cmdAnslut", "cmdRight", "cmdRight"} << "cmdRight"
        << "" << Lines{Write("3"), "Sleep(200)", Write(lineLatest)} + Read(r3)
        << ConnectedLog + "\r\nWrite OK\r\nWrite OK\r\nWrite OK";
    QTest::newRow("set clock") << 3 << Lines{"cmdAnslut"} << "cmdDatumTid"
                               << ""
                               << Lines{Write("T"), "Sleep(500)", Write(lineLater)} + Read("OK\r\n")
                               << "\r\nWrite OK";
    QTest::newRow("send empty") << 3 << Lines{"cmdAnslut"} << "cmdSend"
                                << "" << Lines{Write("")} + Read("")
                                << "\r\nWrite OK\r\nSend Read = " + QString::fromStdString(r1);
    QTest::newRow("send X") << 3 << Lines{"cmdAnslut"} << "cmdSend"
                            << "X" << Lines{Write("X")} + Read("#C03\r\n")
                            << "\r\nWrite OK\r\nSend Read = #C03\r\n" +
                                   QString::fromStdString(r1.substr(6));
    QTest::newRow("send åäö, one byte each")
        << 3 << Lines{"cmdAnslut"} << "cmdSend"
        << "åäö" << Lines{Write("\xE5\xE4\xF6")} + Read("?\r\n")
        << "\r\nWrite OK\r\nSend Read = ?\r\n" + QString::fromStdString(r1.substr(3));
    QTest::newRow("exit before any connect")
        << 3 << Lines{} << "cmdAvsluta"
        << "" << Lines{Write("Q", 1), "Sleep(500)", "FT_Close() -> 1"} << "";
    QTest::newRow("exit after connect")
        << 3 << Lines{"cmdAnslut"} << "cmdAvsluta"
        << "" << Lines{Write("Q"), "Sleep(500)", "FT_Close() -> 0"} << ConnectedLog;
}

void TestHandlers::clicksSendExactlyTheProtocol() {
    QFETCH(int, stored);
    QFETCH(QStringList, given);
    QFETCH(QString, click);
    QFETCH(QString, typed);
    QFETCH(QStringList, expectedTrace);
    QFETCH(QString, expectedLog);

    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    if (stored == 0) {
        f.instrument.SetRecords({});
    }
    for (const QString& name : given) {
        f.Click(name.toLatin1().constData());
        // The operator takes a minute between clicks; the clock moves on.
        f.platform.Sleep(60'000);
    }
    f.trace.Clear();
    f.Control<QLineEdit>("txtSend")->setText(typed);
    f.Click(click.toLatin1().constData());

    QCOMPARE(TraceLines(f.trace), expectedTrace);
    QCOMPARE(f.form->Log().Text(), expectedLog);
}

void TestHandlers::connectShowsTheFirstMeasurement() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.form->show();
    f.Click("cmdAnslut");

    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 1"));
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 3"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-07  09:45"));
    QCOMPARE(f.Text("txtDia"), QStringLiteral("200 mm"));
    QCOMPARE(f.Text("txtLangd"), QStringLiteral("2.5 m"));
    QCOMPARE(f.Text("txtArea"), QStringLiteral("12.34 m2"));
    QCOMPARE(f.Text("txtFlode"), QStringLiteral("2.5 l/s"));
    QCOMPARE(f.Text("txtFlodesgrans"), QStringLiteral("0.50 l/s"));
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        QVERIFY2(f.Control(name)->isVisible(), name);
    }
    QCOMPARE(f.form->MeasNr(), 1);
    QCOMPARE(f.form->MeasCount(), 3);

    f.Click("cmdRight");
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 2"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-08  10:15"));
    QCOMPARE(f.Text("txtDia"), QString());
    QCOMPARE(f.Text("txtSidA"), QStringLiteral("150 mm"));
    QCOMPARE(f.Text("txtSidB"), QStringLiteral("100 mm"));
    f.Click("cmdLeft");
    QCOMPARE(f.Text("txtDia"), QStringLiteral("200 mm"));
    QCOMPARE(f.Text("txtSidA"), QString());
    QCOMPARE(f.Text("txtSidB"), QString());
}

void TestHandlers::connectWithNothingStored() {
    WindowFixture f;
    f.instrument.SetRecords({});
    f.form->show();
    f.Click("cmdAnslut");
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inga lagrade mätvärden"));
    QCOMPARE(f.Text("txtStega"), QString());
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        QVERIFY2(!f.Control(name)->isVisible(), name);
    }
}

void TestHandlers::connectWithoutDevice() {
    WindowFixture f;
    f.instrument.SetDevices({});
    f.form->show();
    f.Click("cmdAnslut");
    const QStringList expected = {"FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=0",
                                  "FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 2 \"\"",
                                  "FT_OpenEx(\"\", OPEN_BY_DESCRIPTION) -> 2",
                                  "FT_SetBaudRate(9600) -> 1",
                                  "FT_SetDataCharacteristics(8, 0, 0) -> 1",
                                  "FT_SetFlowControl(0, 0, 0) -> 1",
                                  "FT_SetTimeouts(5000, 0) -> 1",
                                  Write("X", 1),
                                  "Sleep(1000)",
                                  "Sleep(500)",
                                  "FT_GetStatus() -> 1 rx=0",
                                  "FT_Read(0) -> 1 \"\""};
    QCOMPARE(TraceLines(f.trace), expected);
    QCOMPARE(f.form->Log().Text(),
             QStringLiteral("Antal funna enheter =  0\r\nBeskrivning = \r\nOpen =  2\r\n"
                            "Set BaudRate =  1\r\nSet Characteristics =  1\r\n"
                            "Set FlowControl =  1\r\nSet Timeouts =  1\r\nWrite =  1"));
    QCOMPARE(f.Text("txtAntal"), QStringLiteral(" 0"));
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inga lagrade mätvärden"));
}

void TestHandlers::browsingPastTenSendsNoSelection() {
    WindowFixture f;
    f.instrument.SetRecords(Records(12));
    f.Click("cmdAnslut");
    for (int i = 0; i < 9; ++i) {
        f.Click("cmdRight");
    }
    QCOMPARE(f.form->MeasNr(), 10);
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-04-10  10:09"));
    const QString logBefore = f.form->Log().Text();

    f.trace.Clear();
    f.Click("cmdRight");
    QCOMPARE(f.form->MeasNr(), 11);
    QCOMPARE(f.Text("txtStega"), QStringLiteral(" 11"));
    QCOMPARE(TraceLines(f.trace), (Lines{"Sleep(200)", Write("2010-03-07 09:45\r\n")} + Read("")));
    // Measurement 11 cannot be selected: the window must not go on showing measurement 10.
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inget svar från instrumentet"));
    QCOMPARE(f.Text("txtDia"), QString());
    QCOMPARE(f.Text("txtFlode"), QString());

    // Previous from 11 selects 10 again; from 12 it would write nothing and log nothing.
    f.Click("cmdRight");
    QCOMPARE(f.form->MeasNr(), 12);
    const QString logAt12 = f.form->Log().Text();
    f.trace.Clear();
    f.Click("cmdLeft");
    QCOMPARE(f.form->MeasNr(), 11);
    QCOMPARE(TraceLines(f.trace), (Lines{"Sleep(200)"} + Read("")));
    QCOMPARE(f.form->Log().Text(), logAt12);
    QVERIFY(logAt12.startsWith(logBefore));
}

void TestHandlers::nothingStoredAfterASecondConnect() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular});
    f.form->show();
    f.Click("cmdAnslut");
    f.instrument.SetRecords({});
    f.Click("cmdAnslut");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Inga lagrade mätvärden"));
    for (const char* name : {"cmdRight", "cmdLeft", "cmdEraseEEP", "cmdSkrivUt"}) {
        QVERIFY2(f.Control(name)->isVisible(), name);
    }

    f.trace.Clear();
    f.Click("cmdRight");
    QCOMPARE(f.form->MeasNr(), 0);
    QCOMPARE(TraceLines(f.trace), (Lines{"Sleep(200)", Write("2010-03-07 09:45\r\n")} + Read("")));
    f.trace.Clear();
    f.Click("cmdLeft");
    QCOMPARE(f.form->MeasNr(), 1);
    QCOMPARE(TraceLines(f.trace), (Lines{Write("1"), "Sleep(200)"} + Read("")));
}

void TestHandlers::dateTimeLineCarriesTheTimeItIsSent() {
    WindowFixture f;
    f.Click("cmdAnslut");
    f.platform.Sleep(60 * 60 * 1000 + 5 * 60 * 1000);
    f.trace.Clear();
    f.Click("cmdDatumTid");
    QCOMPARE(TraceLines(f.trace),
             (Lines{Write("T"), "Sleep(500)", Write("2010-03-07 10:50\r\n")} + Read("OK\r\n")));
    QCOMPARE(f.instrument.Clock(), std::string("2010-03-07 10:50"));
    QCOMPARE(f.Text("txtDatumtid"), QStringLiteral("2010-03-07 10:50"));
    QVERIFY(f.form->windowTitle().endsWith(QString(30, QLatin1Char(' ')) + "2010-03-07"));
}

void TestHandlers::eraseAsksFirst_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("erased");
    QTest::newRow("Nej") << int(Qt::Key_N) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter answers the default, Nej") << int(Qt::Key_Return) << false;
    QTest::newRow("Ja") << int(Qt::Key_J) << true;
}

void TestHandlers::eraseAsksFirst() {
    QFETCH(int, key);
    QFETCH(bool, erased);
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    MessageBoxDialogs realDialogs;
    Form1 form(f.link, f.platform, f.printer, realDialogs);
    form.show();
    form.findChild<QPushButton*>("cmdAnslut")->click();
    const QString log = form.Log().Text();
    f.trace.Clear();

    QString title;
    QString text;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text().remove(QLatin1Char('&'));
        }
        QCOMPARE(box->defaultButton()->text().remove(QLatin1Char('&')), QStringLiteral("Nej"));
        if (key == Qt::Key_J) {
            box->button(QMessageBox::Yes)->click();
        } else if (key == Qt::Key_N) {
            box->button(QMessageBox::No)->click();
        } else {
            QTest::keyClick(box, Qt::Key(key));
        }
    });
    form.findChild<QPushButton*>("cmdEraseEEP")->click();

    QCOMPARE(title, QStringLiteral("Radera mätvärden"));
    QCOMPARE(text, QStringLiteral("Vill du radera tidigare mätningar ?"));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Ja", "Nej"}));
    QCOMPARE(TraceLines(f.trace), erased ? Lines{Write("Z")} : Lines{});
    QCOMPARE(f.instrument.Records().empty(), erased);
    QCOMPARE(form.Log().Text(), log);
    QCOMPARE(form.MeasCount(), 3);
}

void TestHandlers::exitSendsQuitOnceHoweverLeft() {
    WindowFixture f;
    f.form->show();
    f.Click("cmdAnslut");
    QSignalSpy exited(f.form.get(), &Form1::Exited);
    f.trace.Clear();
    f.Click("cmdAvsluta");
    QVERIFY(!f.form->isVisible());
    QCOMPARE(exited.count(), 1);
    f.form->show();
    f.form->close();
    f.Click("cmdAnslut");
    QCOMPARE(TraceLines(f.trace), (Lines{Write("Q"), "Sleep(500)", "FT_Close() -> 0"}));
    QCOMPARE(exited.count(), 1);
    QVERIFY(!f.instrument.IsOpen());
}

void TestHandlers::clicksDuringAPauseRunAfterTheHandler() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    PausingPlatform pausing(f.platform);
    Module1 link(f.instrument, pausing);
    Form1 form(link, pausing, f.printer, f.dialogs);
    form.show();
    // A close request and a click on Set clock arrive while Connect waits for the count reply.
    Qt::CursorShape cursorDuringPause = Qt::ArrowCursor;
    pausing.duringPause = [&] {
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            cursorDuringPause = cursor->shape();
        }
        QCoreApplication::postEvent(form.findChild<QPushButton*>("cmdDatumTid"),
                                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                    QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                    Qt::NoModifier));
        QCoreApplication::postEvent(form.findChild<QPushButton*>("cmdDatumTid"),
                                    new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                    QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                                                    Qt::NoModifier));
        QCoreApplication::postEvent(&form, new QCloseEvent);
    };
    form.findChild<QPushButton*>("cmdAnslut")->click();
    const QStringList afterConnect = TraceLines(f.trace);
    QVERIFY(afterConnect.last().startsWith("FT_Read(32)"));
    QCOMPARE(cursorDuringPause, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QStringList after = TraceLines(f.trace).mid(afterConnect.size());
    QCOMPARE(after, (Lines{Write("T"), "Sleep(500)", Write("2010-03-07 09:45\r\n")} +
                     Read("OK\r\n") + Lines{Write("Q"), "Sleep(500)", "FT_Close() -> 0"}));
}

void TestHandlers::everyFailingCallLeavesNoStaleMeasurement() {
    struct Case {
        const char* given;
        const char* click;
    };
    // Each click starts from a window that shows another measurement than the one it asks for.
    const Case cases[] = {{"cmdRight", "cmdAnslut"}, {"", "cmdRight"}, {"cmdRight", "cmdLeft"},
                          {"", "cmdDatumTid"},       {"", "cmdSend"},  {"", "cmdAvsluta"}};
    for (const Case& c : cases) {
        // How many calls the click makes when nothing fails.
        int calls = 0;
        {
            WindowFixture f;
            f.instrument.SetRecords({Round, Rectangular, Third});
            f.Click("cmdAnslut");
            if (*c.given) {
                f.Click(c.given);
            }
            const int before = f.instrument.CallCount();
            f.Click(c.click);
            calls = f.instrument.CallCount() - before;
        }
        QVERIFY(calls > 0);
        for (int failing = 1; failing <= calls; ++failing) {
            const QByteArray where = QByteArray(c.click) + " call " + QByteArray::number(failing);
            WindowFixture f;
            f.instrument.SetRecords({Round, Rectangular, Third});
            f.Click("cmdAnslut");
            if (*c.given) {
                f.Click(c.given);
            }
            const QString shownBefore = f.Text("txtMeas_time");
            f.instrument.FailCallNumber(f.instrument.CallCount() + failing, FT_IO_ERROR);
            const std::size_t traceBefore = f.trace.Lines().size();
            f.Click(c.click);

            const QStringList made = TraceLines(f.trace).mid(int(traceBefore));
            QVERIFY2(made.filter(" -> 4").size() == 1, where);
            const QString shown = f.Text("txtMeas_time");
            const int expectedNr = f.form->MeasNr();
            const QString expectedStamp =
                expectedNr == 1 ? "2010-03-07  09:45"
                                : (expectedNr == 2 ? "2010-03-08  10:15" : "2010-03-09  11:30");
            const QString click = QString::fromLatin1(c.click);
            if (click == "cmdAnslut" || click == "cmdRight" || click == "cmdLeft") {
                QVERIFY2(shown == expectedStamp || shown == "Inget svar från instrumentet" ||
                             shown == "Oläsligt svar från instrumentet" ||
                             shown == "Inga lagrade mätvärden",
                         where + ": " + shown.toUtf8());
                if (shown != expectedStamp) {
                    QVERIFY2(f.Text("txtFlode").isEmpty() || shown == "Inga lagrade mätvärden",
                             where);
                }
            } else {
                QCOMPARE(shown, shownBefore);
            }
            // A status the log shows must be the failure where the handler logs that call.
            if (click == "cmdAnslut" && failing >= 3 && failing <= 8) {
                QVERIFY2(f.form->Log().Text().contains(" =  4"), where);
            }
        }
    }
}

void TestHandlers::bytesLeftInFrontOfARecordAreNotShownAsIt() {
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.form->show();
    f.Click("cmdAnslut");
    // The instrument said something nobody read (a late answer, noise on the line): it arrives
    // in front of the next record and would shift every field of it.
    f.instrument.QueueBytes("OK\r\n");
    f.Click("cmdRight");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Oläsligt svar från instrumentet"));
    for (const char* name :
         {"txtDia", "txtSidA", "txtSidB", "txtLangd", "txtArea", "txtFlode", "txtFlodesgrans"}) {
        QVERIFY2(f.Text(name).isEmpty(), name);
    }
    // The next exchange is clean again.
    f.Click("cmdRight");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("2010-03-09  11:30"));

    // A whole record nobody read (its read failed) arrives in front of the next one.
    f.instrument.QueueBytes(Round + "\r\n");
    f.Click("cmdLeft");
    QCOMPARE(f.Text("txtMeas_time"), QStringLiteral("Oläsligt svar från instrumentet"));
    QVERIFY(f.Text("txtDia").isEmpty());
}

void TestHandlers::printTellsWhenNothingWasPrinted_data() {
    QTest::addColumn<print::PrintOutcome>("outcome");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("printed") << print::PrintOutcome::Printed << QStringList{};
    QTest::newRow("no default printer")
        << print::PrintOutcome::NoDefaultPrinter
        << QStringList{"Ingen standardskrivare är vald. Protokollet skrevs inte ut."};
    QTest::newRow("job could not start")
        << print::PrintOutcome::JobFailed
        << QStringList{"Utskriften kunde inte startas. Protokollet skrevs inte ut."};
}

void TestHandlers::printTellsWhenNothingWasPrinted() {
    QFETCH(print::PrintOutcome, outcome);
    QFETCH(QStringList, messages);
    WindowFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.Click("cmdAnslut");
    f.printer.outcome = outcome;
    f.trace.Clear();
    f.Click("cmdSkrivUt");

    QCOMPARE(f.dialogs.printProblems, messages);
    QCOMPARE(f.printer.pages.size(), 1);
    QVERIFY(f.printer.pages[0].contains(
        print::PageLine{"          Tidpunkt för mätning:     2010-03-07  09:45", 18}));
    // Printing says nothing to the instrument.
    QVERIFY(f.trace.Lines().empty());
}

void TestHandlers::printProblemIsAMessageBox() {
    QString title;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    MessageBoxDialogs().ShowPrintProblem(nullptr, QStringLiteral("Ingen standardskrivare."));
    QCOMPARE(title, QStringLiteral("Skriv ut"));
    QCOMPARE(text, QStringLiteral("Ingen standardskrivare."));
}

QTEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
