// The conversation with the simulated instrument on a virtual clock, without any widget: the exact
// calls, bytes and pauses of every command, the log it leaves, and what it gives the window to
// show, including when the instrument's bytes do not arrive when they should.

#include "LocalTime.h"
#include "MeasurementDisplay.h"
#include "SessionFixture.h"
#include "TraceLines.h"

#include <QTest>

#include "VendorD2xx.h"

#include <algorithm>
#include <functional>
#include <memory>

using instrument::Exchange;
using instrument::InstrumentSession;
using instrument::ReplyKind;

namespace {

// 2010-03-07 09:45, round flue 200 mm, 2.5 m, 12.34 m2, 2.5 l/s, limit 0.50 l/s
const std::string Round = "1003070945C800001904D200190032";
// 2010-03-08 10:15, rectangular 150 x 100 mm, 4.5 m, 1.50 m2, 1.2 l/s, limit 1.00 l/s
const std::string Rectangular = "10030810150096642D0096000C0064";
// 2010-03-09 11:30, round flue 160 mm, 6.0 m, 8.04 m2, 0.0 l/s, limit 0.80 l/s
const std::string Third = "1003091130A000003C032400000050";
const std::string Line = "2010-03-07 09:45\r\n";

using Lines = QStringList;
using Command = std::function<Exchange(InstrumentSession&)>;

const QString Purge = QStringLiteral("FT_Purge(RX) -> 0");

Lines Configure(int openStatus = 0) {
    return {
        "FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=1",
        "FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 \"FT232R USB UART\"",
        QStringLiteral("FT_OpenEx(\"FT232R USB UART\", OPEN_BY_DESCRIPTION) -> %1").arg(openStatus),
        "FT_SetBaudRate(9600) -> 0",
        "FT_SetDataCharacteristics(8, 0, 0) -> 0",
        "FT_SetFlowControl(0, 0, 0) -> 0",
        "FT_SetTimeouts(5000, 0) -> 0"};
}

std::string CountReply(int count) {
    return QStringLiteral("#C%1\r\n").arg(count, 2, 16, QLatin1Char('0')).toUpper().toStdString();
}

Lines Count(int count) {
    return Lines{Purge, ExpectedWrite("X"), "Sleep(1000)"} + ExpectedRead(CountReply(count));
}

QString ConnectedLog(int openStatus = 0) {
    return QStringLiteral("Antal funna enheter =  1\r\nBeskrivning = FT232R\r\nOpen =  %1\r\n"
                          "Set BaudRate =  0\r\nSet Characteristics =  0\r\n"
                          "Set FlowControl =  0\r\nSet Timeouts =  0\r\nWrite =  0")
        .arg(openStatus);
}

// What the counter line and the time stamp say after the exchange.
QString Shown(const Exchange& exchange) {
    if (!exchange.selection) {
        return QStringLiteral("(no selection)");
    }
    const instrument::MeasurementDisplay shown = instrument::ShowMeasurement(*exchange.selection);
    return shown.stega + " av" + shown.antal + ": " + shown.texts.measTime;
}

const Command Connect = [](InstrumentSession& s) { return s.Connect(); };
const Command Previous = [](InstrumentSession& s) { return s.Previous(); };
const Command Next = [](InstrumentSession& s) { return s.Next(); };
const Command SetClock = [](InstrumentSession& s) { return s.SetClock(); };
const Command Erase = [](InstrumentSession& s) { return s.Erase(); };
Command Select(int measNr) {
    return [measNr](InstrumentSession& s) { return s.Select(measNr); };
}
Command Send(const QString& text) {
    return [text](InstrumentSession& s) { return s.SendText(text); };
}
const Command Quit = [](InstrumentSession& s) {
    s.Quit();
    return Exchange{};
};

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(QList<Command>)
Q_DECLARE_METATYPE(std::function<void(SessionFixture&)>)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(LocalDateTime)

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void commandsSendExactlyTheProtocol_data();
    void commandsSendExactlyTheProtocol();
    void bytesLeftInTheQueueNeverStandForTheSelectedRecord_data();
    void bytesLeftInTheQueueNeverStandForTheSelectedRecord();
    void recordsAreShownAsTheyStand_data();
    void recordsAreShownAsTheyStand();
    void connectWithoutDeviceRunsToItsEnd();
    void connectSaysWhyThereIsNoCount_data();
    void connectSaysWhyThereIsNoCount();
    void countIsNeverTakenFromAnOlderReply();
    void timeline_data();
    void timeline();
    void slowInstrumentShowsItsOwnMeasurements();
    void clickWaitsForItsOwnAnswer_data();
    void clickWaitsForItsOwnAnswer();
    void lostAnswerCostsOneClick_data();
    void lostAnswerCostsOneClick();
    void connectAfterSilenceWorksAtOnce();
    void eraseWaitsForNothing();
    void freeTextThatMaySelect_data();
    void freeTextThatMaySelect();
    void restOfAnOpenLineIsNoAnswer_data();
    void restOfAnOpenLineIsNoAnswer();
    void browsingPastTenSendsNoSelection();
    void nothingStoredAfterASecondConnect();
    void dateTimeLineIsTheMinuteItIsSent_data();
    void dateTimeLineIsTheMinuteItIsSent();
};

void TestSession::commandsSendExactlyTheProtocol_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<Command>>("given");
    QTest::addColumn<Command>("command");
    QTest::addColumn<Lines>("expectedTrace");
    QTest::addColumn<QString>("expectedLog");
    QTest::addColumn<QString>("expectedShown");

    const std::string r1 = Round + "\r\n";
    const std::string r2 = Rectangular + "\r\n";
    const std::string r3 = Third + "\r\n";
    const QList<Command> connected{Connect};
    const Lines select2 =
        Lines{Purge, ExpectedWrite("2"), "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead(r2);

    QTest::newRow("connect, 3 stored")
        << 3 << QList<Command>{} << Connect
        << Configure() + Count(3) +
               Lines{Purge, ExpectedWrite("1"), "Sleep(500)", ExpectedWrite(Line)} +
               ExpectedRead(r1)
        << ConnectedLog() << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("connect, 0 stored") << 0 << QList<Command>{} << Connect << Configure() + Count(0)
                                       << ConnectedLog() << " av 0: Inga lagrade mätvärden";
    // The library answers a second open of the device it already gave out with
    // FT_DEVICE_NOT_OPENED; the handle from the first open goes on serving.
    QTest::newRow("connect twice")
        << 3 << connected << Connect
        << Configure(3) + Count(3) +
               Lines{Purge, ExpectedWrite("1"), "Sleep(500)", ExpectedWrite(Line)} +
               ExpectedRead(r1)
        << ConnectedLog(3) << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("previous at 1")
        << 3 << connected << Previous
        << Lines{Purge, ExpectedWrite("1"), "Sleep(200)"} + ExpectedRead(r1)
        << ConnectedLog() + "\r\nWrite OK"
        << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("next to 2") << 3 << connected << Next << select2
                               << ConnectedLog() + "\r\nWrite OK"
                               << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("next at the last")
        << 3 << QList<Command>{Connect, Next, Next} << Next
        << Lines{Purge, ExpectedWrite("3"), "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead(r3)
        << ConnectedLog() + "\r\nWrite OK\r\nWrite OK\r\nWrite OK"
        << " 3 av 3: 2010-03-09  11:30";
    QTest::newRow("next, next, previous")
        << 3 << QList<Command>{Connect, Next, Next} << Previous
        << Lines{Purge, ExpectedWrite("2"), "Sleep(200)"} + ExpectedRead(r2)
        << ConnectedLog() + "\r\nWrite OK\r\nWrite OK\r\nWrite OK"
        << " 2 av 3: 2010-03-08  10:15";
    // The list of all measurements selects each as Next does.
    QTest::newRow("select 2") << 3 << connected << Select(2) << select2
                              << ConnectedLog() + "\r\nWrite OK"
                              << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("select 3 after next")
        << 3 << QList<Command>{Connect, Next} << Select(3)
        << Lines{Purge, ExpectedWrite("3"), "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead(r3)
        << ConnectedLog() + "\r\nWrite OK\r\nWrite OK"
        << " 3 av 3: 2010-03-09  11:30";
    QTest::newRow("select 1 after the last")
        << 3 << QList<Command>{Connect, Next, Next} << Select(1)
        << Lines{Purge, ExpectedWrite("1"), "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead(r1)
        << ConnectedLog() + "\r\nWrite OK\r\nWrite OK\r\nWrite OK"
        << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("next after set clock")
        << 3 << QList<Command>{Connect, SetClock} << Next << select2 << "\r\nWrite OK\r\nWrite OK"
        << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("next after send X") << 3 << QList<Command>{Connect, Send("X")} << Next << select2
                                       << "\r\nWrite OK\r\nSend Read = #C03\r\n" +
                                              QString::fromStdString(r1.substr(6)) + "\r\nWrite OK"
                                       << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("next after an empty send")
        << 3 << QList<Command>{Connect, Send("")} << Next << select2
        << "\r\nWrite OK\r\nSend Read = " + QString::fromStdString(r1) + "\r\nWrite OK"
        << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("connect after next")
        << 3 << QList<Command>{Connect, Next} << Connect
        << Configure(3) + Count(3) +
               Lines{Purge, ExpectedWrite("1"), "Sleep(500)", ExpectedWrite(Line)} +
               ExpectedRead(r1)
        << ConnectedLog(3) << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("set clock") << 3 << connected << SetClock
                               << Lines{ExpectedWrite("T"), "Sleep(500)", ExpectedWrite(Line)} +
                                      ExpectedRead("OK\r\n")
                               << "\r\nWrite OK"
                               << "(no selection)";
    QTest::newRow("erase") << 3 << connected << Erase << Lines{ExpectedWrite("Z")} << ConnectedLog()
                           << "(no selection)";
    // What the debug pane sends shows what arrives, leftovers included: nothing is purged.
    QTest::newRow("send empty") << 3 << connected << Send("")
                                << Lines{ExpectedWrite("")} + ExpectedRead("")
                                << "\r\nWrite OK\r\nSend Read = " + QString::fromStdString(r1)
                                << "(no selection)";
    QTest::newRow("send X") << 3 << connected << Send("X")
                            << Lines{ExpectedWrite("X")} + ExpectedRead("#C03\r\n")
                            << "\r\nWrite OK\r\nSend Read = #C03\r\n" +
                                   QString::fromStdString(r1.substr(6))
                            << "(no selection)";
    QTest::newRow("send åäö, one byte each")
        << 3 << connected << Send("åäö")
        << Lines{ExpectedWrite("\xE5\xE4\xF6")} + ExpectedRead("?\r\n")
        << "\r\nWrite OK\r\nSend Read = ?\r\n" + QString::fromStdString(r1.substr(3))
        << "(no selection)";
    QTest::newRow("quit before any connect")
        << 3 << QList<Command>{} << Quit
        << Lines{ExpectedWrite("Q", 1), "Sleep(500)", "FT_Close() -> 1"} << ""
        << "(no selection)";
    QTest::newRow("quit after connect")
        << 3 << connected << Quit << Lines{ExpectedWrite("Q"), "Sleep(500)", "FT_Close() -> 0"}
        << ConnectedLog() << "(no selection)";
}

void TestSession::commandsSendExactlyTheProtocol() {
    QFETCH(int, stored);
    QFETCH(QList<Command>, given);
    QFETCH(Command, command);
    QFETCH(Lines, expectedTrace);
    QFETCH(QString, expectedLog);
    QFETCH(QString, expectedShown);

    SessionFixture f;
    f.instrument.SetRecords(stored == 0 ? std::vector<std::string>{}
                                        : std::vector<std::string>{Round, Rectangular, Third});
    // Clicks back to back, as fast as the operator can give them.
    for (const Command& c : given) {
        f.Keep(c(f.session));
    }
    f.trace.Clear();
    const Exchange exchange = f.Keep(command(f.session));

    QCOMPARE(TraceLines(f.trace), expectedTrace);
    QCOMPARE(f.log.Text(), expectedLog);
    QCOMPARE(Shown(exchange), expectedShown);
}

void TestSession::bytesLeftInTheQueueNeverStandForTheSelectedRecord_data() {
    QTest::addColumn<std::function<void(SessionFixture&)>>("before");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("expectedShown");

    // The answer to selection 2 arrives only after its read: the next click must not take it.
    const auto lateAnswerTo2 = [](SessionFixture& f) {
        f.session.Connect();
        f.instrument.SetSilent(true);
        f.session.Next();
        f.instrument.SetSilent(false);
        f.instrument.QueueBytes(Rectangular + "\r\n");
    };
    QTest::newRow("late answer to 2, then Next: 3")
        << std::function<void(SessionFixture&)>(lateAnswerTo2) << Next
        << " 3 av 3: 2010-03-09  11:30";
    QTest::newRow("late answer to 2, then Next, 2 stored now")
        << std::function<void(SessionFixture&)>([lateAnswerTo2](SessionFixture& f) {
               lateAnswerTo2(f);
               f.instrument.SetRecords({Round, Rectangular});
           })
        << Next << " 2 av 2: 2010-03-08  10:15";
    QTest::newRow("late answer to 2, then Previous: 1")
        << std::function<void(SessionFixture&)>(lateAnswerTo2) << Previous
        << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("noise in front of the record")
        << std::function<void(SessionFixture&)>([](SessionFixture& f) {
               f.session.Connect();
               f.instrument.QueueBytes("OK\r\n");
           })
        << Next << " 2 av 3: 2010-03-08  10:15";
    // The instrument answers "Z" with a line nobody reads; it has made two new measurements
    // since.
    QTest::newRow("answer to erase, then connect")
        << std::function<void(SessionFixture&)>([](SessionFixture& f) {
               f.session.Connect();
               f.session.Erase();
               f.instrument.QueueBytes("Raderat\r\n");
               f.instrument.SetRecords({Rectangular, Third});
           })
        << Connect << " 1 av 2: 2010-03-08  10:15";
    QTest::newRow("a whole record left over, then connect")
        << std::function<void(SessionFixture&)>(
               [](SessionFixture& f) { f.instrument.QueueBytes(Third + "\r\n"); })
        << Connect << " 1 av 3: 2010-03-07  09:45";
}

void TestSession::bytesLeftInTheQueueNeverStandForTheSelectedRecord() {
    using Before = std::function<void(SessionFixture&)>;
    QFETCH(Before, before);
    QFETCH(Command, command);
    QFETCH(QString, expectedShown);

    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    before(f);
    const Exchange exchange = command(f.session);
    QCOMPARE(Shown(exchange), expectedShown);
    if (exchange.selection->kind != ReplyKind::Measurement) {
        const instrument::MeasurementDisplay shown =
            instrument::ShowMeasurement(*exchange.selection);
        protocol::MeasurementTexts messageOnly;
        messageOnly.measTime = shown.texts.measTime;
        QCOMPARE(shown.texts, messageOnly);
    }
}

void TestSession::recordsAreShownAsTheyStand_data() {
    QTest::addColumn<std::string>("reply");
    QTest::addColumn<QString>("expectedShown");
    QTest::addColumn<QString>("expectedDia");

    QTest::newRow("record") << Round + "\r\n"
                            << " 1 av 1: 2010-03-07  09:45"
                            << "200 mm";
    // An instrument whose clock was never set writes month and day 00: a real measurement.
    QTest::newRow("month and day 00")
        << std::string("1000000945C800001904D200190032\r\n") << " 1 av 1: 2010-00-00  09:45"
        << "200 mm";
    QTest::newRow("hour 24, minute 60, as the instrument wrote them")
        << std::string("1003072460C800001904D200190032\r\n") << " 1 av 1: 2010-03-07  24:60"
        << "200 mm";
    QTest::newRow("the same record twice") << Round + "\r\n" + Round + "\r\n"
                                           << " 1 av 1: 2010-03-07  09:45"
                                           << "200 mm";
    QTest::newRow("another record behind it, not read") << Round + "\r\n" + Third + "\r\n"
                                                        << " 1 av 1: 2010-03-07  09:45"
                                                        << "200 mm";
    QTest::newRow("lower-case hex")
        << std::string("1003070945c800001904d200190032\r\n") << " 1 av 1: 2010-03-07  09:45"
        << "200 mm";
    QTest::newRow("no line end") << Round << " 1 av 1: 2010-03-07  09:45"
                                 << "200 mm";
    QTest::newRow("one byte short")
        << Round.substr(0, 29) << " 1 av 1: Oläsligt svar från instrumentet"
        << "";
    QTest::newRow("nothing") << std::string() << " 1 av 1: Inget svar från instrumentet"
                             << "";
    // An empty line cannot be a record: it is what the instrument said to the date-time line,
    // ahead of the record.
    QTest::newRow("line end in front") << "\r\n" + Round << " 1 av 1: 2010-03-07  09:45"
                                       << "200 mm";
    QTest::newRow("a line in front, then nothing")
        << std::string("OK\r\n") << " 1 av 1: Inget svar från instrumentet"
        << "";
    QTest::newRow("not hex") << std::string("1003070945C800001904D20019003G\r\n")
                             << " 1 av 1: Oläsligt svar från instrumentet"
                             << "";
    QTest::newRow("letter in the date") << std::string("10O3070945C800001904D200190032\r\n")
                                        << " 1 av 1: Oläsligt svar från instrumentet"
                                        << "";
}

void TestSession::recordsAreShownAsTheyStand() {
    QFETCH(std::string, reply);
    QFETCH(QString, expectedShown);
    QFETCH(QString, expectedDia);

    SessionFixture f;
    f.instrument.SetResponder([&reply](const std::string& command) {
        if (command == "X") {
            return CountReply(1);
        }
        return command == "1" ? reply : std::string();
    });
    const Exchange exchange = f.session.Connect();
    QCOMPARE(Shown(exchange), expectedShown);
    QCOMPARE(instrument::ShowMeasurement(*exchange.selection).texts.dia, expectedDia);
}

void TestSession::connectWithoutDeviceRunsToItsEnd() {
    SessionFixture f;
    f.instrument.SetDevices({});
    const Exchange exchange = f.Keep(f.session.Connect());
    const Lines expected = {"FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=0",
                            "FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 2 \"\"",
                            "FT_OpenEx(\"\", OPEN_BY_DESCRIPTION) -> 2",
                            "FT_SetBaudRate(9600) -> 1",
                            "FT_SetDataCharacteristics(8, 0, 0) -> 1",
                            "FT_SetFlowControl(0, 0, 0) -> 1",
                            "FT_SetTimeouts(5000, 0) -> 1",
                            "FT_Purge(RX) -> 1",
                            ExpectedWrite("X", 1),
                            "Sleep(1000)",
                            "Sleep(500)",
                            "FT_GetStatus() -> 1 rx=0",
                            "FT_Read(0) -> 1 \"\""};
    QCOMPARE(TraceLines(f.trace), expected);
    QCOMPARE(f.log.Text(),
             QStringLiteral("Antal funna enheter =  0\r\nBeskrivning = \r\nOpen =  2\r\n"
                            "Set BaudRate =  1\r\nSet Characteristics =  1\r\n"
                            "Set FlowControl =  1\r\nSet Timeouts =  1\r\nWrite =  1"));
    QCOMPARE(Shown(exchange), " av 0: Inget instrument hittades");
}

void TestSession::browsingPastTenSendsNoSelection() {
    SessionFixture f;
    std::vector<std::string> records;
    for (int i = 1; i <= 12; ++i) {
        records.push_back(QStringLiteral("1004%1%2C800001904D200190032")
                              .arg(i, 2, 10, QLatin1Char('0'))
                              .arg(1000 + i, 4, 10, QLatin1Char('0'))
                              .toStdString());
    }
    f.instrument.SetRecords(records);
    f.Keep(f.session.Connect());
    for (int i = 0; i < 9; ++i) {
        f.Keep(f.session.Next());
    }
    QCOMPARE(f.session.MeasNr(), 10);

    f.trace.Clear();
    Exchange exchange = f.Keep(f.session.Next());
    QCOMPARE(f.session.MeasNr(), 11);
    QCOMPARE(TraceLines(f.trace),
             (Lines{Purge, "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead("")));
    // Measurement 11 cannot be selected: measurement 10 must not go on standing for it.
    QCOMPARE(Shown(exchange), " 11 av 12: Inget svar från instrumentet");

    // Nothing is owed after a date-time line alone: the clicks that follow do not wait.
    f.trace.Clear();
    exchange = f.Keep(f.session.Next());
    QCOMPARE(f.session.MeasNr(), 12);
    QCOMPARE(TraceLines(f.trace),
             (Lines{Purge, "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead("")));
    QCOMPARE(Shown(exchange), " 12 av 12: Inget svar från instrumentet");

    // Previous from 12 writes nothing, so it reports no write.
    const QString logAt12 = f.log.Text();
    f.trace.Clear();
    exchange = f.Keep(f.session.Previous());
    QCOMPARE(f.session.MeasNr(), 11);
    QCOMPARE(TraceLines(f.trace), (Lines{Purge, "Sleep(200)"} + ExpectedRead("")));
    QCOMPARE(f.log.Text(), logAt12);
    QCOMPARE(Shown(exchange), " 11 av 12: Inget svar från instrumentet");

    // And back to 10, which answers as ever.
    f.trace.Clear();
    exchange = f.Keep(f.session.Previous());
    QCOMPARE(TraceLines(f.trace),
             (Lines{Purge, ExpectedWrite("A"), "Sleep(200)"} + ExpectedRead(records[9] + "\r\n")));
    QCOMPARE(Shown(exchange), " 10 av 12: 2010-04-10  10:10");
}

void TestSession::nothingStoredAfterASecondConnect() {
    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular});
    f.session.Connect();
    f.instrument.SetRecords({});
    QCOMPARE(Shown(f.session.Connect()), " av 0: Inga lagrade mätvärden");

    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), " 0 av 0: Inget svar från instrumentet");
    QCOMPARE(TraceLines(f.trace),
             (Lines{Purge, "Sleep(200)", ExpectedWrite(Line)} + ExpectedRead("")));
    // "1" is sent all the same, and whatever the instrument makes of it is waited for.
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Previous()), " 1 av 0: Inget svar från instrumentet");
    QCOMPARE(TraceLines(f.trace).mid(0, 6),
             (Lines{Purge, ExpectedWrite("1"), "Sleep(200)"} + ExpectedRead("")));
}

void TestSession::dateTimeLineIsTheMinuteItIsSent_data() {
    QTest::addColumn<LocalDateTime>("now");
    QTest::addColumn<QString>("expected");
    QTest::newRow("morning") << LocalDateTime{2010, 3, 7, 9, 45, 0} << "2010-03-07 09:45";
    QTest::newRow("evening") << LocalDateTime{2010, 12, 31, 21, 45, 59} << "2010-12-31 21:45";
    // A clock that reports a leap second is still in the same minute.
    QTest::newRow("leap second") << LocalDateTime{2016, 12, 31, 23, 59, 60} << "2016-12-31 23:59";
}

void TestSession::dateTimeLineIsTheMinuteItIsSent() {
    QFETCH(LocalDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(instrument::DateTimeTextOf(now), expected);
}

namespace {

enum class Fault {
    None,
    NoDevice,
    OpenFails,
    LibraryMissing,
    Silent,
    CountUnreadable,
    ReplugOpenFails
};

QString FailedLog(int count, int openStatus) {
    return QStringLiteral("Antal funna enheter =  %1\r\nBeskrivning = %2\r\nOpen =  %3\r\n"
                          "Set BaudRate =  1\r\nSet Characteristics =  1\r\n"
                          "Set FlowControl =  1\r\nSet Timeouts =  1\r\nWrite =  1")
        .arg(count)
        .arg(count > 0 ? QStringLiteral("FT232R") : QString())
        .arg(openStatus);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

void TestSession::connectSaysWhyThereIsNoCount_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("expectedLog");
    QTest::addColumn<QString>("expectedShown");

    QTest::newRow("no device") << Fault::NoDevice << 3 << FailedLog(0, 2)
                               << " av 0: Inget instrument hittades";
    QTest::newRow("open fails") << Fault::OpenFails << 3 << FailedLog(1, 3)
                                << " av 0: Instrumentet kan inte öppnas";
    QTest::newRow("library missing") << Fault::LibraryMissing << 3 << FailedLog(0, 2)
                                     << " av 0: " + instrument::DriverMissingText;
    QTest::newRow("no answer to X")
        << Fault::Silent << 3 << ConnectedLog() << " av 0: Inget svar på frågan om antal";
    QTest::newRow("count reply OKZZ") << Fault::CountUnreadable << 3 << ConnectedLog()
                                      << " av 0: Oläsligt svar från instrumentet";
    // The handle of the first connect went with the unplug; the new open is refused.
    QTest::newRow("replugged, open fails")
        << Fault::ReplugOpenFails << 3 << FailedLog(1, 3) << " av 0: Instrumentet kan inte öppnas";
    QTest::newRow("answer 0") << Fault::None << 0 << ConnectedLog()
                              << " av 0: Inga lagrade mätvärden";
    QTest::newRow("answer 3") << Fault::None << 3 << ConnectedLog() << " 1 av 3: 2010-03-07  09:45";
}

void TestSession::connectSaysWhyThereIsNoCount() {
    QFETCH(Fault, fault);
    QFETCH(int, stored);
    QFETCH(QString, expectedLog);
    QFETCH(QString, expectedShown);

    Trace trace;
    SimInstrument sim(trace);
    sim.SetRecords(stored == 0 ? std::vector<std::string>{}
                               : std::vector<std::string>{Round, Rectangular, Third});
    // The real loader, asked for a library that is not there.
    const std::unique_ptr<VendorD2xx> missing = VendorD2xx::Load("lackprov-no-such-d2xx-library");
    QVERIFY(!missing->Loaded());
    VirtualPlatform platform(trace, StartTime());
    Module1 link(fault == Fault::LibraryMissing ? static_cast<D2xx&>(*missing) : sim, platform);
    InstrumentSession session(link, platform);
    switch (fault) {
    case Fault::NoDevice:
        sim.SetDevices({});
        break;
    case Fault::OpenFails:
        sim.FailCallNumber(3, FT_DEVICE_NOT_OPENED);
        break;
    case Fault::Silent:
        sim.SetSilent(true);
        break;
    case Fault::CountUnreadable:
        sim.SetResponder([](const std::string& command) {
            return command == "X" ? std::string("OKZZ\r\n") : std::string();
        });
        break;
    case Fault::ReplugOpenFails:
        session.Connect();
        sim.Unplug();
        sim.Replug();
        // The third call of the next connect is its open.
        sim.FailCallNumber(sim.CallCount() + 3, FT_DEVICE_NOT_OPENED);
        break;
    case Fault::None:
    case Fault::LibraryMissing:
        break;
    }

    const Exchange exchange = session.Connect();
    instrument::LogText log;
    for (const instrument::LogStep& step : exchange.log) {
        log.Apply(step);
    }
    QCOMPARE(log.Text(), expectedLog);
    QCOMPARE(Shown(exchange), expectedShown);
    const instrument::MeasurementDisplay shown = instrument::ShowMeasurement(*exchange.selection);
    if (exchange.selection->kind != ReplyKind::Measurement) {
        protocol::MeasurementTexts messageOnly;
        messageOnly.measTime = shown.texts.measTime;
        QCOMPARE(shown.texts, messageOnly);
        QCOMPARE(shown.stega, QString());
    }
}

// Characters 3 and 4 of the record read before ("1003...") would say 3 measurements.
void TestSession::countIsNeverTakenFromAnOlderReply() {
    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.session.Connect();
    f.session.Next();
    f.instrument.SetSilent(true);
    const Exchange exchange = f.session.Connect();
    QCOMPARE(f.session.MeasCount(), 0);
    QCOMPARE(Shown(exchange), " av 0: Inget svar på frågan om antal");
}

namespace {

// Five numbered measurements: 2010-04-0n, n minutes past ten, diameter n mm.
std::string Numbered(int n) {
    return (QStringLiteral("1004%1%2%3")
                .arg(n, 2, 10, QLatin1Char('0'))
                .arg(1000 + n, 4, 10, QLatin1Char('0'))
                .arg(n, 2, 16, QLatin1Char('0'))
                .toUpper() +
            QString(18, u'0'))
        .toStdString();
}
std::vector<std::string> FiveNumbered() {
    std::vector<std::string> records;
    for (int n = 1; n <= 5; ++n) {
        records.push_back(Numbered(n));
    }
    return records;
}

// The measurement's own record, or a message with every value box empty.
void CompareOwnOrMessage(const Exchange& exchange, const std::string& own, bool& showedOwn) {
    QVERIFY(exchange.selection.has_value());
    showedOwn = exchange.selection->kind == ReplyKind::Measurement;
    if (showedOwn) {
        QCOMPARE(exchange.selection->record, protocol::DecodeRecord(QString::fromStdString(own)));
    } else {
        const instrument::MeasurementDisplay shown =
            instrument::ShowMeasurement(*exchange.selection);
        protocol::MeasurementTexts messageOnly;
        messageOnly.measTime = shown.texts.measTime;
        QCOMPARE(shown.texts, messageOnly);
        QVERIFY(!messageOnly.measTime.isEmpty());
    }
}

enum class Road { Next, Previous, List, Connect };
enum class Talk { Quiet, DateTimeAnswered, DateTimeOvertakes, Split, ClockAndText, EraseAnswered };

// Each road after Connect: the clicks, and the measurement each one selects.
struct Click {
    Command command;
    int selects;
};
QList<Click> ClicksOf(Road road) {
    switch (road) {
    case Road::Next:
        return {{Next, 2}, {Next, 3}, {Next, 4}, {Next, 5}};
    case Road::Previous:
        return {{Next, 2}, {Next, 3}, {Previous, 2}, {Next, 3}};
    case Road::List:
        return {{Select(2), 2}, {Select(3), 3}, {Select(4), 4}, {Select(1), 1}};
    case Road::Connect:
        return {{Next, 2}, {Next, 3}, {Connect, 1}, {Next, 2}};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Talk)

// The answers to the selections of 2 and 3 come late, very late or never; the operator clicks at
// once, after a second or after three. Whatever arrives when, every click shows its own
// measurement or a message, never another's, and the count is the count. An answer within the
// long bound is waited for; a lost one costs the click that lost it, and at most the next.
void TestSession::timeline_data() {
    QTest::addColumn<int>("delay2");
    QTest::addColumn<int>("delay3");
    QTest::addColumn<int>("paceMs");
    QTest::addColumn<Road>("road");
    QTest::addColumn<Talk>("talk");

    // -1: never answered.
    const int delays[] = {0, 2500, 3300, 9000, 10700, 12000, -1};
    const struct {
        Road road;
        const char* name;
    } roads[] = {{Road::Next, "Next"},
                 {Road::Previous, "Previous"},
                 {Road::List, "list"},
                 {Road::Connect, "Connect"}};
    const struct {
        Talk talk;
        const char* name;
    } talks[] = {{Talk::Quiet, ""},
                 {Talk::DateTimeAnswered, ", date-time line answered"},
                 {Talk::DateTimeOvertakes, ", date-time line answered at once"},
                 {Talk::Split, ", answers split"},
                 {Talk::ClockAndText, ", clock and text between"},
                 {Talk::EraseAnswered, ", erase answered between"}};
    for (const int d2 : delays) {
        for (const int d3 : delays) {
            for (const int pace : {0, 1000, 3000}) {
                for (const auto& road : roads) {
                    for (const auto& talk : talks) {
                        QTest::newRow(
                            qPrintable(QStringLiteral("2 by %1, 3 by %2, every %3 ms, %4%5")
                                           .arg(d2)
                                           .arg(d3)
                                           .arg(pace)
                                           .arg(road.name)
                                           .arg(talk.name)))
                            << d2 << d3 << pace << road.road << talk.talk;
                    }
                }
            }
        }
    }
}

void TestSession::timeline() {
    QFETCH(int, delay2);
    QFETCH(int, delay3);
    QFETCH(int, paceMs);
    QFETCH(Road, road);
    QFETCH(Talk, talk);

    SessionFixture f;
    const std::vector<std::string> records = FiveNumbered();
    f.instrument.SetRecords(records);
    if (talk == Talk::DateTimeAnswered || talk == Talk::DateTimeOvertakes) {
        f.instrument.SetDateTimeLineAnswer("OK\r\n");
        f.instrument.LetDateTimeAnswersOvertake(talk == Talk::DateTimeOvertakes);
    }
    if (talk == Talk::Split) {
        f.instrument.SetAnswerSplit(12, 1000);
    }
    if (talk == Talk::EraseAnswered) {
        // The instrument says something to "Z" (no record, no count reply); its memory stays as
        // it is, to be browsed on.
        f.instrument.SetResponder([&f, &records](const std::string& command) -> std::string {
            if (command == "Z") {
                f.instrument.SetRecords(records);
                return "Minnet raderat\r\n";
            }
            if (command == "X") {
                return CountReply(5);
            }
            if (command.size() == 1 && command[0] >= '1' && command[0] <= '5') {
                return records[std::size_t(command[0] - '1')] + "\r\n";
            }
            return {};
        });
    }
    QCOMPARE(Shown(f.session.Connect()), " 1 av 5: 2010-04-01  10:01");
    f.instrument.SetAnswerDelayFor("2", delay2);
    f.instrument.SetAnswerDelayFor("3", delay3);
    const auto inTime = [&](int measNr) {
        const int delay = measNr == 2 ? delay2 : measNr == 3 ? delay3 : 0;
        return delay >= 0 && delay <= 9000;
    };

    bool lostBefore = false;
    bool lostTwoBefore = false;
    for (const Click& click : ClicksOf(road)) {
        f.platform.Sleep(paceMs);
        if (talk == Talk::ClockAndText) {
            f.session.SetClock();
            f.session.SendText(QStringLiteral("V"));
        }
        if (talk == Talk::EraseAnswered) {
            f.session.Erase();
        }
        bool own = false;
        const Exchange exchange = click.command(f.session);
        CompareOwnOrMessage(exchange, records[std::size_t(click.selects - 1)], own);
        QCOMPARE(f.session.MeasCount(), 5);
        QCOMPARE(exchange.selection->measCount, 5);
        QCOMPARE(exchange.selection->measNr, click.selects);
        if (inTime(click.selects) && !lostBefore) {
            QVERIFY2(own, "an answer within the bound was not shown");
        }
        // A lost answer costs the click that lost it and at most the next one.
        if (inTime(click.selects) && lostTwoBefore) {
            QVERIFY(own);
        }
        lostTwoBefore = lostBefore && !own;
        lostBefore = !own;
    }
}

// Every record comes 3.3 s after its selection and the operator clicks every three seconds: each
// click waits for its own, through the list as through browsing.
void TestSession::slowInstrumentShowsItsOwnMeasurements() {
    SessionFixture f;
    const std::vector<std::string> records = FiveNumbered();
    f.instrument.SetRecords(records);
    f.session.Connect();
    f.instrument.SetAnswerDelay(3300);
    f.instrument.SetAnswerDelayFor("X", 0);
    bool own = false;
    for (const int nr : {2, 3, 4, 5}) {
        f.platform.Sleep(3000);
        CompareOwnOrMessage(f.session.Next(), records[std::size_t(nr - 1)], own);
        QVERIFY(own);
    }
    for (const int nr : {1, 2, 3, 4, 5}) {
        CompareOwnOrMessage(f.session.Select(nr), records[std::size_t(nr - 1)], own);
        QVERIFY(own);
    }
}

namespace {

struct WaitRecorder final : instrument::AnswerWait {
    explicit WaitRecorder(VirtualPlatform& p) : platform(p) {}
    void Begin() override { ++begun; }
    void Pause(int milliseconds) override {
        paused += milliseconds;
        platform.Sleep(milliseconds);
    }
    VirtualPlatform& platform;
    int begun = 0;
    int paused = 0;
};

} // namespace

// A click reads on only while its own answer has not fully come, polling the queue, and tells the
// window once that it waits; on the normal road nothing of this happens (see the protocol table).
void TestSession::clickWaitsForItsOwnAnswer_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<Lines>("expectedAfterRead");
    QTest::addColumn<int>("expectedPausedMs");
    QTest::addColumn<QString>("expectedShown");

    const QString none = QStringLiteral("FT_GetStatus() -> 0 rx=0");
    const QString poll = QStringLiteral("Sleep(50)");
    const std::string r2 = Rectangular + "\r\n";
    // "2" was written 700 ms before the read.
    QTest::newRow("whole at the read") << 600 << Lines{} << 0 << " 2 av 3: 2010-03-08  10:15";
    QTest::newRow("arrives 100 ms after the read")
        << 800
        << Lines{poll, none, poll} + Lines{"FT_GetStatus() -> 0 rx=32"} + ExpectedQueuedRead(r2)
        << 100 << " 2 av 3: 2010-03-08  10:15";
    Lines silent;
    for (int at = 700; at < 10'000; at += 50) {
        silent << poll << none;
    }
    QTest::newRow("never arrives: the long bound")
        << -1 << silent << 9300 << " 2 av 3: Inget svar från instrumentet";
}

void TestSession::clickWaitsForItsOwnAnswer() {
    QFETCH(int, delayMs);
    QFETCH(Lines, expectedAfterRead);
    QFETCH(int, expectedPausedMs);
    QFETCH(QString, expectedShown);

    SessionFixture f;
    WaitRecorder wait(f.platform);
    f.session.SetAnswerWait(&wait);
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.session.Connect();
    f.instrument.SetAnswerDelayFor("2", delayMs);
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), expectedShown);
    const Lines made = TraceLines(f.trace);
    const Lines normal =
        Lines{Purge, ExpectedWrite("2"), "Sleep(200)", ExpectedWrite(Line), "Sleep(500)"};
    QCOMPARE(made.mid(0, normal.size()), normal);
    // The prescribed read, then the wait.
    QCOMPARE(made.mid(normal.size() + 2), expectedAfterRead);
    QCOMPARE(wait.begun, expectedPausedMs > 0 ? 1 : 0);
    QCOMPARE(wait.paused, expectedPausedMs);
}

// An answer that never comes costs its own click; the next click first brings the link back in
// step ("X", and everything in front of its answer thrown away, the lost answer included should it
// come after all) and then shows its own measurement, with the count read there.
void TestSession::lostAnswerCostsOneClick_data() {
    QTest::addColumn<int>("lostDelayMs");
    QTest::addColumn<int>("clickAfterMs");
    // Never; just after the bound; between the next command and its read.
    for (const int delay : {-1, 10'300, 10'700}) {
        for (const int after : {0, 1000}) {
            QTest::newRow(
                qPrintable(QStringLiteral("2 by %1, next click %2 ms later").arg(delay).arg(after)))
                << delay << after;
        }
    }
}

void TestSession::lostAnswerCostsOneClick() {
    QFETCH(int, lostDelayMs);
    QFETCH(int, clickAfterMs);

    SessionFixture f;
    const std::vector<std::string> records = FiveNumbered();
    f.instrument.SetRecords(records);
    f.session.Connect();
    f.instrument.SetAnswerDelayFor("2", lostDelayMs);
    QCOMPARE(Shown(f.session.Next()), " 2 av 5: Inget svar från instrumentet");
    f.instrument.SetAnswerDelayFor("2", 0);
    // Two new measurements were made meanwhile: the count read by the barrier says so.
    std::vector<std::string> seven = records;
    seven.push_back(Numbered(6));
    seven.push_back(Numbered(7));
    f.instrument.SetRecords(seven);
    f.platform.Sleep(clickAfterMs);
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), " 3 av 7: 2010-04-03  10:03");
    const Lines made = TraceLines(f.trace);
    // Nothing purged: a purge could cut the lost answer in two, and its rest pass for a count.
    QCOMPARE(made.mid(0, 2), (Lines{ExpectedWrite("X"), "Sleep(1000)"}));
    QVERIFY(made.contains(ExpectedWrite("3")));
    QCOMPARE(f.log.Text().isEmpty(), true);
    QCOMPARE(Shown(f.session.Previous()), " 2 av 7: 2010-04-02  10:02");
    QCOMPARE(Shown(f.session.Next()), " 3 av 7: 2010-04-03  10:03");
}

// The instrument was off at the first Connect: the operator switches it on and clicks Connect
// again, which works at once; the same after an answer lost while browsing. A barrier that gets no
// count leaves the next click to try again.
void TestSession::connectAfterSilenceWorksAtOnce() {
    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.instrument.SetSilent(true);
    QCOMPARE(Shown(f.session.Connect()), " av 0: Inget svar på frågan om antal");
    QVERIFY(!f.session.CountKnown());
    f.instrument.SetSilent(false);
    QCOMPARE(Shown(f.session.Connect()), " 1 av 3: 2010-03-07  09:45");
    QVERIFY(f.session.CountKnown());

    f.instrument.SetSilent(true);
    QCOMPARE(Shown(f.session.Next()), " 2 av 3: Inget svar från instrumentet");
    // Still off: the barrier gets no count, and nothing is selected.
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), " 3 av 3: Inget svar från instrumentet");
    QVERIFY(!TraceLines(f.trace).contains(ExpectedWrite("3")));
    f.instrument.SetSilent(false);
    QCOMPARE(Shown(f.session.Connect()), " 1 av 3: 2010-03-07  09:45");
    QCOMPARE(Shown(f.session.Next()), " 2 av 3: 2010-03-08  10:15");
}

// What the instrument says to "Z" is no record and is not waited for; after erasing, the count is
// no longer known.
void TestSession::eraseWaitsForNothing() {
    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.instrument.SetResponder([&f](const std::string& command) -> std::string {
        if (command == "Z") {
            return "Raderat\r\n";
        }
        if (command == "X") {
            return CountReply(3);
        }
        const auto& records = std::vector<std::string>{Round, Rectangular, Third};
        if (command.size() == 1 && command[0] >= '1' && command[0] <= '3') {
            return records[std::size_t(command[0] - '1')] + "\r\n";
        }
        return {};
    });
    f.session.Connect();
    QVERIFY(f.session.CountKnown());
    f.instrument.SetAnswerDelayFor("Z", 400);
    f.trace.Clear();
    f.session.Erase();
    QCOMPARE(TraceLines(f.trace), Lines{ExpectedWrite("Z")});
    QVERIFY(!f.session.CountKnown());
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), " 2 av 3: 2010-03-08  10:15");
    QCOMPARE(TraceLines(f.trace).mid(0, 2), (Lines{Purge, ExpectedWrite("2")}));
}

// Free text that may ask for a record or a count leaves the link out of step unless its answers
// came whole at its read: the next selection goes through the barrier first.
void TestSession::freeTextThatMaySelect_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answerDelayMs");
    QTest::addColumn<bool>("expectedBarrier");
    QTest::newRow("3, answered at once") << "3" << 0 << false;
    QTest::newRow("3, answered late") << "3" << 2000 << true;
    QTest::newRow("X, answered late") << "X" << 2000 << true;
    QTest::newRow("x, answered late") << "x" << 2000 << false;
    QTest::newRow("V, answered late") << "V" << 2000 << false;
}

void TestSession::freeTextThatMaySelect() {
    QFETCH(QString, text);
    QFETCH(int, answerDelayMs);
    QFETCH(bool, expectedBarrier);

    SessionFixture f;
    f.instrument.SetRecords({Round, Rectangular, Third});
    f.session.Connect();
    f.instrument.SetAnswerDelayFor(text.toStdString(), answerDelayMs);
    f.session.SendText(text);
    f.trace.Clear();
    QCOMPARE(Shown(f.session.Next()), " 2 av 3: 2010-03-08  10:15");
    QCOMPARE(TraceLines(f.trace).contains(ExpectedWrite("X")), expectedBarrier);
}

// An answer is whole for what the program reads of it (a count reply's four characters, a record's
// thirty) before its line ends; the rest of its line, still coming, must never be read as the next
// answer, even when it reads as a record.
void TestSession::restOfAnOpenLineIsNoAnswer_data() {
    QTest::addColumn<std::string>("countReply");
    QTest::addColumn<std::string>("selectionReply");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<QString>("expectedShown");
    const std::string third = Third + "\r\n";
    QTest::newRow("count reply, then a record in its line") << "#C03" + third << Round + "\r\n"
                                                            << 4 << " 1 av 3: 2010-03-07  09:45";
    QTest::newRow("record, then another in its line")
        << CountReply(3) << Round + third << 30 << " 1 av 3: 2010-03-07  09:45";
    // Where one answer ends and the next begins cannot be told: a message, never a record.
    QTest::newRow("no line ends at all")
        << std::string("#C03") << Round << 0 << " 1 av 3: Inget svar från instrumentet";
}

void TestSession::restOfAnOpenLineIsNoAnswer() {
    QFETCH(std::string, countReply);
    QFETCH(std::string, selectionReply);
    QFETCH(int, splitAt);
    QFETCH(QString, expectedShown);

    SessionFixture f;
    f.instrument.SetResponder([&](const std::string& command) -> std::string {
        if (command == "X") {
            return countReply;
        }
        return command == "1" || command == "2" ? selectionReply : std::string();
    });
    // The first bytes at once, the rest of the line two seconds later.
    f.instrument.SetAnswerSplit(static_cast<std::size_t>(splitAt), 2000);
    QCOMPARE(Shown(f.session.Connect()), expectedShown);
    bool own = false;
    CompareOwnOrMessage(f.session.Next(), Round, own);
    CompareOwnOrMessage(f.session.Previous(), Round, own);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
