// Module1 over the serial backend and a pty, driven through the connect and browse sequences of
// the window: the calls, pauses and the bytes at the instrument must be those of the same
// sequences against the simulated D2XX instrument.

#include "Eventually.h"
#include "Module1.h"
#include "PtyInstrument.h"
#include "SampleRecords.h"
#include "SerialD2xx.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "TraceLines.h"
#include "TracingD2xx.h"
#include "VirtualPlatform.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

const LocalDateTime Start{2025, 3, 5, 14, 30, 0};
const std::u16string DateLine = u"2025-03-05 14:30\r\n";

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The window's connect sequence; returns the count the instrument reported.
int Connect(Module1& link, Platform& platform) {
    link.GetDeviceCount();
    link.GetDeviceDescription();
    link.OpenDevice();
    link.SetBaudRate(9600);
    link.SetDataCharacteristics();
    link.SetFlowControl();
    link.SetTimeouts();
    link.WriteText(u"X");
    platform.Sleep(1000);
    const std::u16string reply = link.ReadReply();
    const int high = HexDigit(reply[2]);
    const int low = HexDigit(reply[3]);
    const int count = high < 0 || low < 0 ? 0 : high * 16 + low;
    if (count > 0) {
        link.WriteText(u"1");
        platform.Sleep(500);
        link.WriteText(DateLine);
        link.ReadReply();
    }
    return count;
}

std::u16string Selection(int measurement) {
    return measurement == 10 ? u"A" : std::u16string(1, static_cast<char16_t>(u'0' + measurement));
}

std::u16string Next(Module1& link, Platform& platform, int measurement) {
    link.WriteText(Selection(measurement));
    platform.Sleep(200);
    link.WriteText(DateLine);
    return link.ReadReply();
}

std::u16string Previous(Module1& link, Platform& platform, int measurement) {
    link.WriteText(Selection(measurement));
    platform.Sleep(200);
    return link.ReadReply();
}

// Connect, then Next twice and Previous once.
std::u16string Session(Module1& link, Platform& platform) {
    Connect(link, platform);
    Next(link, platform, 2);
    Next(link, platform, 3);
    return Previous(link, platform, 2);
}

// Pauses are recorded as the virtual platform records them. Instead of waiting out the time, a
// pause waits until the instrument has taken every byte written so far and its answer is queued
// at the port: all that the time gives a real instrument.
class SettlingPlatform final : public Platform {
public:
    SettlingPlatform(Trace& trace, std::function<void()> settle)
        : trace_(trace), settle_(std::move(settle)) {}

    void Sleep(int milliseconds) override {
        trace_.Add("Sleep(" + std::to_string(milliseconds) + ")");
        settle_();
    }
    LocalDateTime Now() override { return Start; }
    std::int64_t SteadyMs() override { return 0; }

private:
    Trace& trace_;
    std::function<void()> settle_;
};

// Module1 over SerialD2xx, the instrument on a pty; every call and pause in one trace.
struct PtyRig {
    explicit PtyRig(std::vector<std::string> records, std::vector<SerialPortEntry> others = {})
        : records_(std::move(records)), others_(std::move(others)) {
        Plug();
    }

    // A (new) instrument on a new pty, as after plugging the cable in again.
    void Plug() {
        instrument = std::make_unique<PtyInstrument>(records_);
        writtenBefore_ = tracing.BytesWritten();
        readBefore_ = tracing.BytesRead();
    }

    void Settle() {
        if (!instrument || instrument->HungUp()) {
            return;
        }
        const bool taken = Eventually([&] {
            return instrument->HungUp() ||
                   instrument->ProcessedBytes() == tracing.BytesWritten() - writtenBefore_;
        });
        if (!taken) {
            trace.Add("(the instrument did not take the bytes written)");
            return;
        }
        if (instrument->HungUp()) {
            return;
        }
        const bool answered = Eventually([&] {
            DWORD rx = 0;
            DWORD tx = 0;
            DWORD event = 0;
            if (serial.GetStatus(link.DeviceHandle(), &rx, &tx, &event) != FT_OK) {
                return true;
            }
            return rx + tracing.BytesRead() - readBefore_ >= instrument->RepliedBytes();
        });
        if (!answered) {
            trace.Add("(the instrument's answer did not arrive)");
        }
    }

    std::vector<SerialPortEntry> Ports() const {
        std::vector<SerialPortEntry> ports = others_;
        if (instrument) {
            ports.push_back(
                {"ttyUSB0", SimInstrument::DefaultDescription, 0x0403, instrument->SlavePath()});
        }
        return ports;
    }

    std::vector<std::string> records_;
    std::vector<SerialPortEntry> others_;
    std::unique_ptr<PtyInstrument> instrument;
    std::size_t writtenBefore_ = 0;
    std::size_t readBefore_ = 0;
    SerialD2xx serial{[this] { return Ports(); }};
    Trace trace;
    TracingD2xx tracing{serial, trace};
    SettlingPlatform platform{trace, [this] { Settle(); }};
    Module1 link{tracing, platform};
};

// The same sequences against the simulated D2XX instrument.
struct SimRig {
    explicit SimRig(std::vector<std::string> records) { sim.SetRecords(std::move(records)); }

    Trace trace;
    VirtualPlatform platform{trace, Start};
    SimInstrument sim{trace};
    Module1 link{sim, platform};
};

} // namespace

class TestSerialModule1 : public QObject {
    Q_OBJECT

private slots:
    void connectAndBrowseMatchTheSimulatedInstrument() {
        const std::vector<std::string> records = sample::Records(Start);
        QVERIFY(records.size() >= 3);

        SimRig expected(records);
        Session(expected.link, expected.platform);

        // A serial port of another maker is listed too, and must not be taken for the device.
        PtyRig rig(records, {{"ttyACM0", "Arduino Uno", 0x2341, "/dev/null"}});
        QVERIFY(rig.instrument->Ok());
        const std::u16string reply = Session(rig.link, rig.platform);

        QCOMPARE(TraceLines(rig.trace), TraceLines(expected.trace));
        const std::string dateLine = "2025-03-05 14:30\r\n";
        QCOMPARE(rig.instrument->Received(),
                 "X1" + dateLine + "2" + dateLine + "3" + dateLine + "2");
        QCOMPARE(rig.instrument->Received(), expected.sim.WrittenBytes());
        const std::u16string second(records[1].begin(), records[1].end());
        QCOMPARE(QString::fromStdU16String(reply.substr(0, second.size() + 2)),
                 QString::fromStdU16String(second + u"\r\n"));
        QCOMPARE(rig.link.LinkStatus(), 0);
    }

    void withoutDeviceTheSequenceRunsToItsEndAsWithTheSimulator() {
        SimRig expected({});
        expected.sim.SetDevices({});
        Connect(expected.link, expected.platform);

        PtyRig rig({}, {{"ttyS0", "", 0, "/dev/ttyS0"}});
        rig.instrument.reset();
        QCOMPARE(Connect(rig.link, rig.platform), 0);

        QCOMPARE(TraceLines(rig.trace), TraceLines(expected.trace));
        QCOMPARE(rig.link.DeviceCount(), 0);
        QCOMPARE(rig.link.GetDeviceDescription(), std::u16string(Module1::DescriptionCapacity, 0));
        QVERIFY(rig.link.OpenDevice() != 0);
    }

    void hangUpMidConnectIsReportedOnceAndAReconnectWorks() {
        const std::vector<std::string> records = sample::Records(Start);
        PtyRig rig(records);
        QVERIFY(rig.instrument->Ok());
        // The cable is pulled as the instrument gets the selection of measurement 1.
        rig.instrument->HangUpOn("1");
        Connect(rig.link, rig.platform);
        Next(rig.link, rig.platform, 2);

        const QStringList afterSelection = {
            "Sleep(500)",           "FT_Write(\"2025-03-05 14:30\\r\\n\", 18) -> 4",
            "Sleep(500)",           "FT_GetStatus() -> 1 rx=0",
            "FT_Read(0) -> 1 \"\"", "FT_Write(\"2\", 1) -> 1",
            "Sleep(200)",           "FT_Write(\"2025-03-05 14:30\\r\\n\", 18) -> 1",
            "Sleep(500)",           "FT_GetStatus() -> 1 rx=0",
            "FT_Read(0) -> 1 \"\"",
        };
        const QStringList lines = TraceLines(rig.trace);
        const int selection = lines.indexOf("FT_Write(\"1\", 1) -> 0");
        QVERIFY2(selection > 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.mid(selection + 1), afterSelection);
        // Up to the pulled cable all went as with the simulator.
        SimRig undisturbed(records);
        Connect(undisturbed.link, undisturbed.platform);
        QCOMPARE(lines.mid(0, selection + 1), TraceLines(undisturbed.trace).mid(0, selection + 1));
        QVERIFY(!rig.serial.IsPortOpen());
        QCOMPARE(rig.instrument->Received(), std::string("X1"));

        // Plugged in again: a new connect finds and opens the device and runs as on first use.
        rig.Plug();
        rig.trace.Clear();
        Connect(rig.link, rig.platform);
        QCOMPARE(TraceLines(rig.trace), TraceLines(undisturbed.trace));
        QCOMPARE(rig.instrument->Received(), undisturbed.sim.WrittenBytes());
        QVERIFY(rig.serial.IsPortOpen());
    }

    void connectAgainOnAnOpenPortKeepsTheHandle() {
        const std::vector<std::string> records = sample::Records(Start);
        SimRig expected(records);
        Connect(expected.link, expected.platform);
        expected.trace.Clear();
        Connect(expected.link, expected.platform);

        PtyRig rig(records);
        Connect(rig.link, rig.platform);
        rig.trace.Clear();
        Connect(rig.link, rig.platform);

        // The open fails as with the vendor library; the rest runs on the handle already held.
        QCOMPARE(TraceLines(rig.trace), TraceLines(expected.trace));
        QVERIFY(TraceLines(rig.trace).contains(
            "FT_OpenEx(\"FT232R USB UART\", OPEN_BY_DESCRIPTION) -> 3"));
        QCOMPARE(rig.instrument->Received(), expected.sim.WrittenBytes());
    }
};

QTEST_GUILESS_MAIN(TestSerialModule1)
#include "tst_serial_module1.moc"
