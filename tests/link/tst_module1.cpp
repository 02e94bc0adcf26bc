#include "LinkRig.h"

#include <QtTest>

#include <functional>

class Module1Test : public QObject {
    Q_OBJECT

private slots:
    void startsWithNulBuffersAndNoDevice();
    void connectSequenceSendsTheFixedArguments();
    void shortReplyKeepsTheTailOfAnEarlierLongerOne();
    void noByteWaitingStillPausesAndLeavesTheBufferAsItWas();
    void textIsSentOneBytePerCharacter_data();
    void textIsSentOneBytePerCharacter();
    void surplusBeyondTheBufferArrivesWithTheNextRead();
    void everyOperationKeepsItsStatus_data();
    void everyOperationKeepsItsStatus();
    void failedCountKeepsTheLastCount();
    void failedReadReportsNoNewBytes();
    void purgeLeavesOnlyLaterBytesForTheRead();
    void reconnectKeepsTheWorkingHandle();
};

void Module1Test::startsWithNulBuffersAndNoDevice() {
    LinkRig rig;
    rig.sim.SetDevices({});

    QCOMPARE(rig.link.GetDeviceCount(), 0);
    const std::u16string description = rig.link.GetDeviceDescription();
    QCOMPARE(description.size(), std::size_t{Module1::DescriptionCapacity});
    QVERIFY(description == std::u16string(Module1::DescriptionCapacity, u'\0'));
    QVERIFY(rig.link.LinkStatus() != 0);

    const std::int32_t open = rig.link.OpenDevice();
    QVERIFY(open != 0);
    QCOMPARE(rig.link.LinkStatus(), open);
    QVERIFY(rig.link.DeviceHandle() == nullptr);

    QVERIFY(rig.link.ReadReply() == std::u16string(Module1::ReceiveCapacity, u'\0'));
}

void Module1Test::connectSequenceSendsTheFixedArguments() {
    LinkRig rig;
    rig.sim.SetRecords({"2503051430960000550191000900C9"});

    QCOMPARE(rig.link.GetDeviceCount(), 1);
    QCOMPARE(Text(rig.link.GetDeviceDescription()).section(QChar(0), 0, 0),
             QStringLiteral("FT232R USB UART"));
    QCOMPARE(rig.link.OpenDevice(), 0);
    QCOMPARE(rig.link.SetBaudRate(9600), 0);
    QCOMPARE(rig.link.SetDataCharacteristics(), 0);
    QCOMPARE(rig.link.SetFlowControl(), 0);
    QCOMPARE(rig.link.SetTimeouts(), 0);
    QCOMPARE(rig.link.WriteText(u"X"), 0);
    QCOMPARE(rig.link.BytesWritten(), 1);
    rig.platform.Sleep(1000);
    const std::u16string reply = rig.link.ReadReply();
    QCOMPARE(reply.size(), std::size_t{Module1::ReceiveCapacity});
    QVERIFY(reply == Padded(u"#C01\r\n", Module1::ReceiveCapacity));
    QCOMPARE(rig.link.BytesReturned(), 6);
    QCOMPARE(rig.link.CloseDevice(), 0);

    const QStringList expected = {
        R"(FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=1)",
        R"(FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 "FT232R USB UART")",
        R"(FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0)",
        R"(FT_SetBaudRate(9600) -> 0)",
        R"(FT_SetDataCharacteristics(8, 0, 0) -> 0)",
        R"(FT_SetFlowControl(0, 0, 0) -> 0)",
        R"(FT_SetTimeouts(5000, 0) -> 0)",
        R"(FT_Write("X", 1) -> 0)",
        R"(Sleep(1000))",
        R"(Sleep(500))",
        R"(FT_GetStatus() -> 0 rx=6)",
        R"(FT_Read(6) -> 0 "#C01\r\n")",
        R"(FT_Close() -> 0)",
    };
    QCOMPARE(TraceLines(rig.trace), expected);
}

void Module1Test::shortReplyKeepsTheTailOfAnEarlierLongerOne() {
    LinkRig rig;
    rig.Open();
    const std::string first = "0123456789abcdefghijABCDEFGHIJ0123456789"; // 40 bytes
    const std::string second = "klmnopqrst";                              // 10 bytes

    rig.sim.QueueBytes(first);
    QVERIFY(rig.link.ReadReply() == Padded(u"0123456789abcdefghijABCDEFGHIJ0123456789", 384));
    QCOMPARE(rig.link.BytesReturned(), 40);

    rig.sim.QueueBytes(second);
    const std::u16string reply = rig.link.ReadReply();
    QVERIFY(reply == Padded(u"klmnopqrstabcdefghijABCDEFGHIJ0123456789", 384));
    QCOMPARE(rig.link.BytesReturned(), 10);
}

void Module1Test::noByteWaitingStillPausesAndLeavesTheBufferAsItWas() {
    LinkRig rig;
    rig.Open();
    rig.sim.QueueBytes("#C03\r\n");
    const std::u16string before = rig.link.ReadReply();
    rig.trace.Clear();
    const std::int64_t elapsed = rig.platform.ElapsedMs();

    QVERIFY(rig.link.ReadReply() == before);
    QCOMPARE(rig.link.BytesReturned(), 0);
    QCOMPARE(rig.link.LinkStatus(), 0);
    QCOMPARE(rig.platform.ElapsedMs() - elapsed, std::int64_t{500});
    const QStringList expected = {
        R"(Sleep(500))",
        R"(FT_GetStatus() -> 0 rx=0)",
        R"(FT_Read(0) -> 0 "")",
    };
    QCOMPARE(TraceLines(rig.trace), expected);
}

void Module1Test::textIsSentOneBytePerCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("traceLine");

    QTest::newRow("swedish letters")
        << QStringLiteral("Båt Ärö Ö") << QByteArray("B\xE5t \xC4r\xF6 \xD6")
        << R"(FT_Write("B\xE5t \xC4r\xF6 \xD6", 9) -> 0)";
    QTest::newRow("date-time line")
        << QStringLiteral("2025-03-05 14:30\r\n") << QByteArray("2025-03-05 14:30\r\n")
        << R"(FT_Write("2025-03-05 14:30\r\n", 18) -> 0)";
    QTest::newRow("euro sign") << QStringLiteral("5 €") << QByteArray("5 \x80")
                               << R"(FT_Write("5 \x80", 3) -> 0)";
    QTest::newRow("outside the code page")
        << QStringLiteral("Ω≈") << QByteArray("??") << R"(FT_Write("??", 2) -> 0)";
    QTest::newRow("one character in two code units")
        << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b") << R"(FT_Write("a?b", 3) -> 0)";
    QTest::newRow("empty") << QString() << QByteArray() << R"(FT_Write("", 0) -> 0)";
}

void Module1Test::textIsSentOneBytePerCharacter() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, traceLine);
    LinkRig rig;
    rig.Open();

    QCOMPARE(rig.link.WriteText(text.toStdU16String()), 0);
    QCOMPARE(Bytes(rig.sim.WrittenBytes()), bytes);
    QCOMPARE(rig.link.BytesWritten(), bytes.size());
    QCOMPARE(TraceLines(rig.trace), QStringList{traceLine});
}

void Module1Test::surplusBeyondTheBufferArrivesWithTheNextRead() {
    LinkRig rig;
    rig.Open();
    std::string waiting;
    for (int i = 0; i < 600; ++i) {
        waiting += static_cast<char>('A' + i % 26);
    }
    rig.sim.QueueBytes(waiting);

    const std::u16string first = rig.link.ReadReply();
    QCOMPARE(rig.link.BytesReturned(), 384);
    QCOMPARE(Text(first), QString::fromStdString(waiting.substr(0, 384)));

    const std::u16string second = rig.link.ReadReply();
    QCOMPARE(rig.link.BytesReturned(), 216);
    QCOMPARE(Text(second),
             QString::fromStdString(waiting.substr(384) + waiting.substr(216, 384 - 216)));

    const QStringList expected = {
        R"(Sleep(500))",
        R"(FT_GetStatus() -> 0 rx=600)",
        R"(FT_Read(384) -> 0 ")" + QString::fromStdString(waiting.substr(0, 384)) + R"(")",
        R"(Sleep(500))",
        R"(FT_GetStatus() -> 0 rx=216)",
        R"(FT_Read(216) -> 0 ")" + QString::fromStdString(waiting.substr(384)) + R"(")",
    };
    QCOMPARE(TraceLines(rig.trace), expected);
}

using Operation = std::function<std::int32_t(Module1&)>;
Q_DECLARE_METATYPE(Operation)

void Module1Test::everyOperationKeepsItsStatus_data() {
    QTest::addColumn<Operation>("operation");
    // Which call after the open fails (1 = the operation's first D2XX call).
    QTest::addColumn<int>("failingCall");
    QTest::addColumn<int>("expectedStatus");

    QTest::newRow("count") << Operation([](Module1& m) {
        m.GetDeviceCount();
        return m.LinkStatus();
    }) << 1 << int{FT_IO_ERROR};
    QTest::newRow("description") << Operation([](Module1& m) {
        m.GetDeviceDescription();
        return m.LinkStatus();
    }) << 1 << int{FT_IO_ERROR};
    QTest::newRow("open") << Operation([](Module1& m) { return m.OpenDevice(); }) << 1
                          << int{FT_IO_ERROR};
    QTest::newRow("baud rate") << Operation([](Module1& m) { return m.SetBaudRate(9600); }) << 1
                               << int{FT_IO_ERROR};
    QTest::newRow("data characteristics")
        << Operation([](Module1& m) { return m.SetDataCharacteristics(); }) << 1
        << int{FT_IO_ERROR};
    QTest::newRow("flow control") << Operation([](Module1& m) { return m.SetFlowControl(); }) << 1
                                  << int{FT_IO_ERROR};
    QTest::newRow("time-outs") << Operation([](Module1& m) { return m.SetTimeouts(); }) << 1
                               << int{FT_IO_ERROR};
    QTest::newRow("write") << Operation([](Module1& m) { return m.WriteText(u"X"); }) << 1
                           << int{FT_IO_ERROR};
    QTest::newRow("purge") << Operation([](Module1& m) { return m.PurgeReceiveQueue(); }) << 1
                           << int{FT_IO_ERROR};
    QTest::newRow("close") << Operation([](Module1& m) { return m.CloseDevice(); }) << 1
                           << int{FT_IO_ERROR};
    // ReadReply keeps the status of its second call, FT_Read.
    QTest::newRow("read fails") << Operation([](Module1& m) {
        m.ReadReply();
        return m.LinkStatus();
    }) << 2 << int{FT_IO_ERROR};
    QTest::newRow("get status fails, read of nothing succeeds") << Operation([](Module1& m) {
        m.ReadReply();
        return m.LinkStatus();
    }) << 1 << int{FT_OK};
}

void Module1Test::everyOperationKeepsItsStatus() {
    QFETCH(Operation, operation);
    QFETCH(int, failingCall);
    QFETCH(int, expectedStatus);
    LinkRig rig;
    rig.link.GetDeviceCount();
    rig.link.GetDeviceDescription();
    if (QByteArray(QTest::currentDataTag()) != "open") {
        QCOMPARE(rig.link.OpenDevice(), 0);
    }
    rig.sim.QueueBytes("stale");
    rig.sim.FailCallNumber(rig.sim.CallCount() + failingCall, FT_IO_ERROR);

    const std::int32_t returned = operation(rig.link);
    QCOMPARE(returned, expectedStatus);
    QCOMPARE(rig.link.LinkStatus(), expectedStatus);
}

void Module1Test::failedCountKeepsTheLastCount() {
    LinkRig rig;
    rig.sim.SetDevices({"A", "B"});
    QCOMPARE(rig.link.GetDeviceCount(), 2);
    rig.sim.FailCallNumber(rig.sim.CallCount() + 1, FT_IO_ERROR);
    QCOMPARE(rig.link.GetDeviceCount(), 2);
    QCOMPARE(rig.link.LinkStatus(), int{FT_IO_ERROR});
}

void Module1Test::failedReadReportsNoNewBytes() {
    LinkRig rig;
    rig.Open();
    rig.sim.QueueBytes("#C03\r\n");
    const std::u16string before = rig.link.ReadReply();
    QCOMPARE(rig.link.BytesReturned(), 6);

    rig.sim.QueueBytes("2503051430");
    rig.sim.FailCallNumber(rig.sim.CallCount() + 2, FT_IO_ERROR);
    QVERIFY(rig.link.ReadReply() == before);
    QCOMPARE(rig.link.BytesReturned(), 0);
}

void Module1Test::reconnectKeepsTheWorkingHandle() {
    LinkRig rig;
    rig.Open();
    const FT_HANDLE handle = rig.link.DeviceHandle();
    QVERIFY(handle != nullptr);

    rig.link.GetDeviceDescription();
    QVERIFY(rig.link.OpenDevice() != 0);
    QVERIFY(rig.link.DeviceHandle() == handle);
    QCOMPARE(rig.link.WriteText(u"X"), 0);
    QVERIFY(rig.link.ReadReply() == Padded(u"#C00\r\n", Module1::ReceiveCapacity));
}

void Module1Test::purgeLeavesOnlyLaterBytesForTheRead() {
    LinkRig rig;
    rig.Open();
    rig.sim.QueueBytes("#C03\r\n");

    QCOMPARE(rig.link.PurgeReceiveQueue(), 0);
    QCOMPARE(rig.link.LinkStatus(), 0);
    rig.sim.QueueBytes("?\r\n");
    rig.link.ReadReply();
    QCOMPARE(rig.link.BytesReturned(), 3);

    const QStringList expected = {
        "FT_Purge(RX) -> 0",
        "Sleep(500)",
        "FT_GetStatus() -> 0 rx=3",
        R"(FT_Read(3) -> 0 "?\r\n")",
    };
    QCOMPARE(TraceLines(rig.trace), expected);
}

QTEST_APPLESS_MAIN(Module1Test)
#include "tst_module1.moc"
