#include "CivilTime.h"
#include "SampleRecords.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "TraceLines.h"
#include "VirtualPlatform.h"

#include <QtTest>

#include <string>

namespace {

const std::string RoundFlue = "2503051430960000550191000900C9";
const std::string SquareFlue = "250306091500C8966E030200150181";

// Talks to the simulator the way the link does, one raw D2XX call at a time.
struct Session {
    Trace trace;
    SimInstrument sim{trace};
    FT_HANDLE handle = nullptr;

    FT_STATUS Open() {
        char name[] = "FT232R USB UART";
        return sim.OpenEx(name, FT_OPEN_BY_DESCRIPTION, &handle);
    }
    FT_STATUS Write(std::string text) {
        DWORD written = 0;
        return sim.Write(handle, text.data(), static_cast<DWORD>(text.size()), &written);
    }
    DWORD Waiting() {
        DWORD rx = 0;
        DWORD tx = 0;
        DWORD event = 0;
        sim.GetStatus(handle, &rx, &tx, &event);
        return rx;
    }
    std::string Read(DWORD count) {
        std::string buffer(count, '\0');
        DWORD returned = 0;
        sim.Read(handle, buffer.data(), count, &returned);
        buffer.resize(returned);
        return buffer;
    }
    std::string Reply() { return Read(Waiting()); }
    FT_STATUS Purge(ULONG mask) { return sim.Purge(handle, mask); }
    DWORD Count() {
        DWORD count = 99;
        sim.ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
        return count;
    }
};

QByteArray Bytes(const std::string& bytes) {
    return QByteArray::fromStdString(bytes);
}

} // namespace

class SimInstrumentTest : public QObject {
    Q_OBJECT

private slots:
    void countReply_data();
    void countReply();
    void selectionReplies_data();
    void selectionReplies();
    void clockIsTakenOnlyAfterT_data();
    void clockIsTakenOnlyAfterT();
    void dateTimeLineAnsweredOnItsOwn();
    void eraseAndQuit();
    void faultByCallNumberHasNoEffect();
    void unplugAndReplug();
    void handlesAreChecked();
    void moreThanTheReceiveBufferStaysQueued();
    void purgeDropsOnlyWhatIsQueued_data();
    void purgeDropsOnlyWhatIsQueued();
    void failedPurgeDropsNothing();
    void silentAndResponderAndGarbage();
    void deviceList();
    void quoting_data();
    void quoting();
    void virtualClockRollsOver_data();
    void virtualClockRollsOver();
    void virtualClockCanBeMoved();
    void sampleRecordsAreWellFormed();
};

void SimInstrumentTest::countReply_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("none") << 0 << QByteArray("#C00\r\n");
    QTest::newRow("three") << 3 << QByteArray("#C03\r\n");
    QTest::newRow("ten in hex") << 10 << QByteArray("#C0A\r\n");
    QTest::newRow("most two digits hold") << 255 << QByteArray("#CFF\r\n");
    QTest::newRow("more than that") << 300 << QByteArray("#CFF\r\n");
}

void SimInstrumentTest::countReply() {
    QFETCH(int, records);
    QFETCH(QByteArray, reply);
    Session s;
    s.sim.SetRecords(std::vector<std::string>(static_cast<std::size_t>(records), RoundFlue));
    QCOMPARE(s.Open(), FT_OK);
    QCOMPARE(s.Write("X"), FT_OK);
    QCOMPARE(Bytes(s.Reply()), reply);
}

void SimInstrumentTest::selectionReplies_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("first") << 10 << QByteArray("1") << Bytes(RoundFlue + "\r\n");
    QTest::newRow("second") << 10 << QByteArray("2") << Bytes(SquareFlue + "\r\n");
    QTest::newRow("tenth is A") << 10 << QByteArray("A")
                                << QByteArray("2510101010000000000000000000AA\r\n");
    QTest::newRow("not stored") << 8 << QByteArray("9") << QByteArray();
    QTest::newRow("lower-case a is no selection") << 10 << QByteArray("a") << QByteArray("?\r\n");
    QTest::newRow("two characters") << 10 << QByteArray("12") << QByteArray("?\r\n");
}

void SimInstrumentTest::selectionReplies() {
    QFETCH(int, stored);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    Session s;
    std::vector<std::string> records(9, RoundFlue);
    records[1] = SquareFlue;
    records.push_back("2510101010000000000000000000AA");
    records.resize(static_cast<std::size_t>(stored));
    s.sim.SetRecords(records);
    s.Open();
    s.Write(command.toStdString());
    QCOMPARE(Bytes(s.Reply()), reply);
}

void SimInstrumentTest::clockIsTakenOnlyAfterT_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QByteArray>("replies");
    QTest::newRow("T then line") << QStringList{"T", "2025-03-05 14:30\r\n"} << "2025-03-05 14:30"
                                 << QByteArray("OK\r\n");
    QTest::newRow("line alone") << QStringList{"2025-03-05 14:30\r\n"} << "" << QByteArray();
    QTest::newRow("something between")
        << QStringList{"T", "X", "2025-03-05 14:30\r\n"} << "" << QByteArray("OK\r\n#C00\r\n");
    QTest::newRow("line without CR LF")
        << QStringList{"T", "2025-03-05 14:30"} << "" << QByteArray("OK\r\n?\r\n");
    QTest::newRow("second setting wins")
        << QStringList{"T", "2025-03-05 14:30\r\n", "T", "2026-01-01 00:00\r\n"}
        << "2026-01-01 00:00" << QByteArray("OK\r\nOK\r\n");
}

void SimInstrumentTest::clockIsTakenOnlyAfterT() {
    QFETCH(QStringList, commands);
    QFETCH(QString, clock);
    QFETCH(QByteArray, replies);
    Session s;
    s.Open();
    for (const QString& command : commands) {
        QCOMPARE(s.Write(command.toStdString()), FT_OK);
    }
    QCOMPARE(QString::fromStdString(s.sim.Clock()), clock);
    QCOMPARE(Bytes(s.Reply()), replies);
}

// An answer to the date-time line has its own delay, but never overtakes an answer given before.
void SimInstrumentTest::dateTimeLineAnsweredOnItsOwn() {
    Session s;
    std::int64_t now = 0;
    s.sim.KeepTime([&now] { return now; });
    s.sim.SetRecords({RoundFlue});
    s.sim.SetDateTimeLineAnswer("OK\r\n", 300);
    s.sim.SetAnswerDelayFor("1", 1000);
    s.Open();
    s.Write("1");
    s.Write("2025-03-05 14:30\r\n");
    now = 500;
    QCOMPARE(s.Waiting(), DWORD{0});
    now = 1000;
    QCOMPARE(Bytes(s.Reply()), Bytes(RoundFlue + "\r\nOK\r\n"));

    s.Write("2025-03-05 14:30\r\n");
    now = 1299;
    QCOMPARE(s.Waiting(), DWORD{0});
    now = 1300;
    QCOMPARE(Bytes(s.Reply()), QByteArray("OK\r\n"));

    // After "T" the line is answered too, and sets the clock.
    s.Write("T");
    s.Write("2026-01-01 00:00\r\n");
    now = 2000;
    QCOMPARE(Bytes(s.Reply()), QByteArray("OK\r\nOK\r\n"));
    QCOMPARE(QString::fromStdString(s.sim.Clock()), QStringLiteral("2026-01-01 00:00"));
}

void SimInstrumentTest::eraseAndQuit() {
    Session s;
    s.sim.SetRecords({RoundFlue, SquareFlue});
    s.Open();
    s.Write("Z");
    QCOMPARE(s.Waiting(), DWORD{0});
    QVERIFY(s.sim.Records().empty());
    s.Write("X");
    QCOMPARE(Bytes(s.Reply()), QByteArray("#C00\r\n"));
    s.Write("Q");
    QCOMPARE(s.Waiting(), DWORD{0});
    QCOMPARE(Bytes(s.sim.WrittenBytes()), QByteArray("ZXQ"));
}

void SimInstrumentTest::faultByCallNumberHasNoEffect() {
    Session s;
    s.sim.SetRecords({RoundFlue});
    s.sim.FailCallNumber(2, FT_IO_ERROR);    // the first write
    s.sim.FailCallNumber(4, FT_OTHER_ERROR); // the read
    QCOMPARE(s.Open(), FT_OK);
    QCOMPARE(s.Write("Z"), FT_IO_ERROR);
    QCOMPARE(s.Write("X"), FT_OK);
    QCOMPARE(s.Read(6), std::string());
    QCOMPARE(Bytes(s.Reply()), QByteArray("#C01\r\n"));
    QCOMPARE(s.sim.Records().size(), std::size_t{1});
    QCOMPARE(s.sim.CallCount(), 6);

    const QStringList expected = {
        R"(FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0)",
        R"(FT_Write("Z", 1) -> 4)",
        R"(FT_Write("X", 1) -> 0)",
        R"(FT_Read(6) -> 18 "")",
        R"(FT_GetStatus() -> 0 rx=6)",
        R"(FT_Read(6) -> 0 "#C01\r\n")",
    };
    QCOMPARE(TraceLines(s.trace), expected);
}

void SimInstrumentTest::unplugAndReplug() {
    Session s;
    s.sim.SetRecords({RoundFlue});
    s.Open();
    s.Write("X");
    const FT_HANDLE old = s.handle;

    s.sim.Unplug();
    QVERIFY(!s.sim.IsOpen());
    QCOMPARE(s.Count(), DWORD{0});
    QCOMPARE(s.Waiting(), DWORD{0});
    QCOMPARE(s.Write("X"), FT_INVALID_HANDLE);
    QVERIFY(s.Open() != FT_OK);

    s.sim.Replug();
    QCOMPARE(s.Count(), DWORD{1});
    QVERIFY(!s.sim.IsOpen());
    QCOMPARE(s.Write("X"), FT_INVALID_HANDLE);
    QCOMPARE(s.Open(), FT_OK);
    QVERIFY(s.handle != old);
    QCOMPARE(s.Waiting(), DWORD{0}); // what was queued went with the unplug
    s.Write("1");
    QCOMPARE(Bytes(s.Reply()), Bytes(RoundFlue + "\r\n"));
}

void SimInstrumentTest::handlesAreChecked() {
    Session s;
    QCOMPARE(s.sim.SetBaudRate(nullptr, 9600), FT_INVALID_HANDLE);
    QCOMPARE(s.Open(), FT_OK);
    FT_HANDLE again = nullptr;
    char name[] = "FT232R USB UART";
    QVERIFY(s.sim.OpenEx(name, FT_OPEN_BY_DESCRIPTION, &again) != FT_OK);
    QVERIFY(again == nullptr);
    int other = 0;
    QCOMPARE(s.sim.SetBaudRate(&other, 9600), FT_INVALID_HANDLE);
    QCOMPARE(s.sim.SetBaudRate(s.handle, 9600), FT_OK);
    QCOMPARE(s.sim.Close(s.handle), FT_OK);
    QCOMPARE(s.sim.Close(s.handle), FT_INVALID_HANDLE);
    QCOMPARE(s.sim.SetTimeouts(s.handle, 5000, 0), FT_INVALID_HANDLE);
    char wrong[] = "Other device";
    QCOMPARE(s.sim.OpenEx(wrong, FT_OPEN_BY_DESCRIPTION, &again), FT_DEVICE_NOT_FOUND);
}

void SimInstrumentTest::moreThanTheReceiveBufferStaysQueued() {
    Session s;
    s.Open();
    const std::string reply(500, 'R');
    s.sim.SetResponder([&](const std::string&) { return reply + "\r\n"; });
    s.Write("1");
    s.sim.QueueBytes("tail");
    QCOMPARE(s.Waiting(), DWORD{506});
    QCOMPARE(Bytes(s.Read(384)), Bytes(std::string(384, 'R')));
    QCOMPARE(s.Waiting(), DWORD{122});
    QCOMPARE(Bytes(s.Read(1000)), Bytes(std::string(116, 'R') + "\r\ntail"));
    QCOMPARE(s.Waiting(), DWORD{0});
}

void SimInstrumentTest::purgeDropsOnlyWhatIsQueued_data() {
    QTest::addColumn<ULONG>("mask");
    QTest::addColumn<QString>("traceLine");
    QTest::addColumn<QByteArray>("readAfterwards");

    QTest::newRow("RX") << ULONG{FT_PURGE_RX} << "FT_Purge(RX) -> 0" << QByteArray("#C01\r\n");
    QTest::newRow("RX|TX") << ULONG{FT_PURGE_RX | FT_PURGE_TX} << "FT_Purge(RX|TX) -> 0"
                           << QByteArray("#C01\r\n");
    // Only the receive bit drops received bytes.
    QTest::newRow("TX") << ULONG{FT_PURGE_TX} << "FT_Purge(TX) -> 0" << QByteArray("stale#C01\r\n");
    QTest::newRow("unknown bits") << ULONG{0x11} << "FT_Purge(17) -> 0" << QByteArray("#C01\r\n");
}

void SimInstrumentTest::purgeDropsOnlyWhatIsQueued() {
    QFETCH(ULONG, mask);
    QFETCH(QString, traceLine);
    QFETCH(QByteArray, readAfterwards);
    Session s;
    s.sim.SetRecords({RoundFlue});
    s.Open();
    s.sim.QueueBytes("stale");
    s.trace.Clear();

    QCOMPARE(s.Purge(mask), FT_OK);
    s.Write("X");
    QCOMPARE(Bytes(s.Reply()), readAfterwards);
    QCOMPARE(TraceLines(s.trace).first(), traceLine);
}

void SimInstrumentTest::failedPurgeDropsNothing() {
    Session s;
    QCOMPARE(s.Purge(FT_PURGE_RX), FT_INVALID_HANDLE);
    s.Open();
    s.sim.QueueBytes("stale");
    s.sim.FailCallNumber(s.sim.CallCount() + 1, FT_IO_ERROR);
    QCOMPARE(s.Purge(FT_PURGE_RX), FT_IO_ERROR);
    QCOMPARE(Bytes(s.Reply()), QByteArray("stale"));

    const FT_HANDLE old = s.handle;
    s.sim.Unplug();
    QCOMPARE(s.sim.Purge(old, FT_PURGE_RX), FT_INVALID_HANDLE);
    const QStringList expected = {
        "FT_Purge(RX) -> 1",          R"(FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0)",
        "FT_Purge(RX) -> 4",          "FT_GetStatus() -> 0 rx=5",
        R"(FT_Read(5) -> 0 "stale")", "FT_Purge(RX) -> 1",
    };
    QCOMPARE(TraceLines(s.trace), expected);
}

void SimInstrumentTest::silentAndResponderAndGarbage() {
    Session s;
    s.sim.SetRecords({RoundFlue, SquareFlue});
    s.Open();
    s.sim.SetSilent(true);
    s.Write("X");
    s.Write("Z"); // taken, though unanswered
    QCOMPARE(s.Waiting(), DWORD{0});
    QVERIFY(s.sim.Records().empty());

    s.sim.SetSilent(false);
    s.sim.SetResponder([](const std::string& command) { return "\xFF\x01garbage:" + command; });
    s.Write("X");
    QCOMPARE(Bytes(s.Reply()), QByteArray("\xFF\x01garbage:X"));
    QCOMPARE(s.trace.Lines().back(), std::string(R"(FT_Read(11) -> 0 "\xFF\x01garbage:X")"));
}

void SimInstrumentTest::deviceList() {
    Session s;
    s.sim.SetDevices({"Instrument A", std::string(80, 'L')});
    QCOMPARE(s.Count(), DWORD{2});
    char buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    QCOMPARE(s.sim.ListDevices(reinterpret_cast<void*>(std::uintptr_t{1}), buffer,
                               FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
             FT_OK);
    // The driver's description field: 63 characters and the NUL, nothing behind touched.
    QCOMPARE(std::string(buffer), std::string(63, 'L'));
    QCOMPARE(buffer[64], '#');
    QCOMPARE(s.sim.ListDevices(reinterpret_cast<void*>(std::uintptr_t{2}), buffer,
                               FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
             FT_DEVICE_NOT_FOUND);

    s.sim.SetDevices({});
    QCOMPARE(s.Count(), DWORD{0});
    QCOMPARE(s.Open(), FT_DEVICE_NOT_FOUND);
}

void SimInstrumentTest::quoting_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QByteArray("#C03 ok~") << R"("#C03 ok~")";
    QTest::newRow("escapes") << QByteArray("a\"b\\c\r\n\t") << R"("a\"b\\c\r\n\t")";
    QTest::newRow("other bytes as hex")
        << QByteArray("\x00\x1F\x7F\xE5", 4) << R"("\x00\x1F\x7F\xE5")";
    QTest::newRow("empty") << QByteArray() << R"("")";
}

void SimInstrumentTest::quoting() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(Trace::Quote(bytes.toStdString())), quoted);
}

void SimInstrumentTest::virtualClockRollsOver_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QDateTime>("now");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    QTest::newRow("within the minute")
        << at(2025, 3, 5, 14, 30, 10) << 1500 << at(2025, 3, 5, 14, 30, 11);
    QTest::newRow("minute") << at(2025, 3, 5, 14, 30, 59) << 1000 << at(2025, 3, 5, 14, 31, 0);
    QTest::newRow("hour") << at(2025, 3, 5, 14, 59, 30) << 45000 << at(2025, 3, 5, 15, 0, 15);
    QTest::newRow("day") << at(2025, 3, 5, 23, 59, 59) << 2000 << at(2025, 3, 6, 0, 0, 1);
    QTest::newRow("leap day") << at(2024, 2, 28, 23, 0, 0) << 3600000 << at(2024, 2, 29, 0, 0, 0);
    QTest::newRow("no leap day") << at(2100, 2, 28, 23, 0, 0) << 3600000 << at(2100, 3, 1, 0, 0, 0);
    QTest::newRow("year") << at(2025, 12, 31, 23, 59, 0) << 90000 << at(2026, 1, 1, 0, 0, 30);
    QTest::newRow("many days") << at(2025, 1, 1, 0, 0, 0) << 24 * 86400 * 1000
                               << at(2025, 1, 25, 0, 0, 0);
}

void SimInstrumentTest::virtualClockRollsOver() {
    QFETCH(QDateTime, start);
    QFETCH(int, pauseMs);
    QFETCH(QDateTime, now);
    Trace trace;
    VirtualPlatform platform(trace,
                             {start.date().year(), start.date().month(), start.date().day(),
                              start.time().hour(), start.time().minute(), start.time().second()});
    platform.Sleep(pauseMs / 2);
    platform.Sleep(pauseMs - pauseMs / 2);
    const LocalDateTime t = platform.Now();
    QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)), now);
    QCOMPARE(platform.ElapsedMs(), std::int64_t{pauseMs});
    QCOMPARE(trace.Lines().front(), "Sleep(" + std::to_string(pauseMs / 2) + ")");
}

void SimInstrumentTest::virtualClockCanBeMoved() {
    Trace trace;
    VirtualPlatform platform(trace, {2025, 3, 5, 14, 30, 0});
    platform.Sleep(5000);
    platform.SetNow({2025, 6, 1, 8, 0, 0});
    platform.Sleep(61000);
    const LocalDateTime t = platform.Now();
    QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)),
             QDateTime(QDate(2025, 6, 1), QTime(8, 1, 1)));
    QCOMPARE(platform.ElapsedMs(), std::int64_t{66000});
    QCOMPARE(TraceLines(trace), (QStringList{"Sleep(5000)", "Sleep(61000)"}));
}

void SimInstrumentTest::sampleRecordsAreWellFormed() {
    const QDate today(2025, 1, 10);
    const auto records = sample::Records({today.year(), today.month(), today.day(), 12, 0, 0});
    QVERIFY(records.size() >= 3 && records.size() <= 10);
    bool round = false;
    bool rectangular = false;
    for (const std::string& record : records) {
        const QString r = QString::fromStdString(record);
        QCOMPARE(r.size(), 30);
        QVERIFY2(QRegularExpression("^[0-9]{10}[0-9A-F]{20}$").match(r).hasMatch(), record.c_str());
        const QDate date(2000 + r.mid(0, 2).toInt(), r.mid(2, 2).toInt(), r.mid(4, 2).toInt());
        QVERIFY2(date.isValid() && date < today && date.daysTo(today) <= 90, record.c_str());
        QVERIFY(r.mid(6, 2).toInt() < 24 && r.mid(8, 2).toInt() < 60);
        const auto hex = [&](int from, int length) {
            return r.mid(from, length).toInt(nullptr, 16);
        };
        const int diameter = hex(10, 2);
        const int sideA = hex(12, 2);
        const int sideB = hex(14, 2);
        const double lengthM = hex(16, 2) / 10.0;
        const double areaM2 = hex(18, 4) / 100.0;
        QVERIFY(lengthM >= 2.0 && lengthM <= 25.0);
        // The area is the inner surface of the flue over its length.
        if (diameter > 0) {
            round = true;
            QCOMPARE(sideA + sideB, 0);
            QVERIFY(qAbs(areaM2 - M_PI * diameter / 1000.0 * lengthM) < 0.01);
        } else {
            rectangular = true;
            QVERIFY(sideA > 0 && sideB > 0);
            QVERIFY(qAbs(areaM2 - 2.0 * (sideA + sideB) / 1000.0 * lengthM) < 0.01);
        }
        QVERIFY(hex(22, 4) > 0 && hex(26, 4) > 0);
    }
    QVERIFY(round && rectangular);
    // Dates come from the calendar, so a year boundary just before "today" is crossed properly.
    QCOMPARE(records.front().substr(0, 6), std::string("241201"));
}

QTEST_APPLESS_MAIN(SimInstrumentTest)
#include "tst_sim.moc"
