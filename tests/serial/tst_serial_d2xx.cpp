// SerialD2xx on its own: the device list from an injected port list, and the port calls against an
// instrument on a pseudo-terminal.

#include "Eventually.h"
#include "LinkBackend.h"
#include "PtyInstrument.h"
#include "SerialD2xx.h"
#include "VendorD2xx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPortInfo>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(std::vector<SerialPortEntry>)

namespace {

constexpr char Description[] = "FT232R USB UART";

SerialPortSource PortsOf(const std::vector<SerialPortEntry>& entries) {
    return [entries] { return entries; };
}

// The one FTDI port at whatever path *path holds when the list is asked for.
SerialPortSource InstrumentAt(const std::string* path) {
    return [path] { return std::vector<SerialPortEntry>{{"ttyUSB0", Description, 0x0403, *path}}; };
}

// A pty whose master side nobody reads: what the program writes to the slave goes nowhere.
struct DeafPty {
    DeafPty() {
        char name[256] = {};
        ok = openpty(&master, &slave, name, nullptr, nullptr) == 0;
        path = name;
    }
    ~DeafPty() {
        ::close(slave);
        ::close(master);
    }
    DeafPty(const DeafPty&) = delete;
    DeafPty& operator=(const DeafPty&) = delete;

    bool ok = false;
    int master = -1;
    int slave = -1;
    std::string path;
};

// Lets the port take bytes again if the call under test has not returned after a generous time,
// so a write that would wait for ever fails the test instead of hanging the suite.
class Watchdog {
public:
    explicit Watchdog(const DeafPty& pty)
        : thread_([this, &pty] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
                  return;
              }
              fired_ = true;
              tcflow(pty.slave, TCOON);
              char sink[4096];
              while (!done_) {
                  lock.unlock();
                  pollfd readable{pty.master, POLLIN, 0};
                  if (poll(&readable, 1, 10) > 0) {
                      static_cast<void>(::read(pty.master, sink, sizeof sink));
                  }
                  lock.lock();
              }
          }) {}
    // True when the watchdog had to step in.
    bool Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

std::string Text(const char* bytes) {
    return bytes;
}

} // namespace

class TestSerialD2xx : public QObject {
    Q_OBJECT

private:
    // An instrument on a pty and a backend with its port open.
    struct Rig {
        explicit Rig(std::vector<std::string> records = {})
            : instrument(std::make_unique<PtyInstrument>(std::move(records))),
              path(instrument->SlavePath()), d2xx(InstrumentAt(&path)) {}

        FT_STATUS Open() {
            std::string name = Description;
            return d2xx.OpenEx(name.data(), FT_OPEN_BY_DESCRIPTION, &handle);
        }
        FT_STATUS Write(std::string bytes) {
            DWORD written = 0;
            return d2xx.Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
        }
        DWORD Queued() {
            DWORD rx = 0;
            DWORD tx = 0;
            DWORD event = 0;
            lastStatus = d2xx.GetStatus(handle, &rx, &tx, &event);
            return rx;
        }
        std::string Read(DWORD count) {
            std::string buffer(count, '\0');
            DWORD returned = 0;
            lastStatus = d2xx.Read(handle, buffer.data(), count, &returned);
            buffer.resize(returned);
            return buffer;
        }

        std::unique_ptr<PtyInstrument> instrument;
        std::string path;
        SerialD2xx d2xx;
        FT_HANDLE handle = nullptr;
        FT_STATUS lastStatus = FT_OK;
    };

private slots:
    void listsFtdiPortsInPortNameOrder() {
        const std::string longName(100, 'L');
        SerialD2xx d2xx(PortsOf({
            {"ttyUSB1", "FT230X Basic UART", 0x0403, "/dev/ttyUSB1"},
            {"ttyS0", "", 0, "/dev/ttyS0"},
            {"ttyACM0", "Arduino Uno", 0x2341, "/dev/ttyACM0"},
            {"ttyUSB0", Description, 0x0403, "/dev/ttyUSB0"},
            {"ttyUSB2", longName, 0x0403, "/dev/ttyUSB2"},
        }));

        DWORD count = 99;
        QCOMPARE(d2xx.ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, DWORD{3});

        const DWORD flags = FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION;
        auto describe = [&](std::uintptr_t index, char* buffer) {
            // The library takes the device index in place of the first pointer.
            void* const device =
                reinterpret_cast<void*>(index); // NOLINT(performance-no-int-to-ptr)
            return d2xx.ListDevices(device, buffer, flags);
        };
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(describe(0, buffer), FT_OK);
        QCOMPARE(Text(buffer), std::string(Description));
        // Only the description and its NUL are written; the rest of the caller's buffer stays.
        QCOMPARE(buffer[sizeof Description], 'x');

        QCOMPARE(describe(1, buffer), FT_OK);
        QCOMPARE(Text(buffer), std::string("FT230X Basic UART"));

        // The description field holds 64 bytes with its NUL, however long the product string.
        QCOMPARE(describe(2, buffer), FT_OK);
        QCOMPARE(Text(buffer), std::string(63, 'L'));
        QCOMPARE(buffer[64], 'x');

        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(describe(3, buffer), FT_DEVICE_NOT_FOUND);
        QCOMPARE(buffer[0], 'x');
    }

    void withoutFtdiPortNothingIsFound_data() {
        QTest::addColumn<std::vector<SerialPortEntry>>("ports");
        QTest::newRow("no ports") << std::vector<SerialPortEntry>{};
        QTest::newRow("other ports only") << std::vector<SerialPortEntry>{
            {"ttyS0", "", 0, "/dev/ttyS0"},
            {"ttyACM0", Description, 0x2341, "/dev/ttyACM0"},
        };
    }
    void withoutFtdiPortNothingIsFound() {
        QFETCH(std::vector<SerialPortEntry>, ports);
        SerialD2xx d2xx(PortsOf(ports));

        DWORD count = 7;
        QCOMPARE(d2xx.ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, DWORD{0});

        char buffer[64] = {};
        QCOMPARE(d2xx.ListDevices(nullptr, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
                 FT_DEVICE_NOT_FOUND);

        std::string name = Description;
        FT_HANDLE handle = nullptr;
        QCOMPARE(d2xx.OpenEx(name.data(), FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_FOUND);
        QCOMPARE(handle, FT_HANDLE{nullptr});
    }

    void thisMachineListsNoDeviceWithoutVendorLibraryOrFtdiPort() {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            if (info.hasVendorIdentifier() && info.vendorIdentifier() == SerialD2xx::FtdiVendorId) {
                QSKIP("an FTDI converter is attached to this machine");
            }
        }
        if (VendorD2xx::Load()->Loaded()) {
            QSKIP("the vendor D2XX library is installed on this machine");
        }
        std::unique_ptr<D2xx> d2xx = ChooseLink().d2xx;
        DWORD count = 7;
        QCOMPARE(d2xx->ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        QCOMPARE(count, DWORD{0});
    }

    void callsNeedTheHandleOpenExGave() {
        Rig rig;
        QVERIFY(rig.instrument->Ok());
        auto everyCallReturns = [&](FT_HANDLE handle, FT_STATUS expected) {
            char buffer[8] = "X";
            DWORD n = 0;
            DWORD tx = 0;
            DWORD event = 0;
            QCOMPARE(rig.d2xx.SetBaudRate(handle, 9600), expected);
            QCOMPARE(rig.d2xx.SetDataCharacteristics(handle, 8, 0, 0), expected);
            QCOMPARE(rig.d2xx.SetFlowControl(handle, 0, 0, 0), expected);
            QCOMPARE(rig.d2xx.SetTimeouts(handle, 5000, 0), expected);
            QCOMPARE(rig.d2xx.Write(handle, buffer, 1, &n), expected);
            QCOMPARE(rig.d2xx.GetStatus(handle, &n, &tx, &event), expected);
            QCOMPARE(rig.d2xx.Read(handle, buffer, 0, &n), expected);
            QCOMPARE(rig.d2xx.Purge(handle, FT_PURGE_RX), expected);
            QCOMPARE(rig.d2xx.Close(handle), expected);
        };
        everyCallReturns(nullptr, FT_INVALID_HANDLE);
        int stranger = 0;

        QCOMPARE(rig.Open(), FT_OK);
        QVERIFY(rig.handle != nullptr);
        everyCallReturns(&stranger, FT_INVALID_HANDLE);
        QVERIFY(rig.d2xx.IsPortOpen());
        QCOMPARE(rig.d2xx.Close(rig.handle), FT_OK);
        QVERIFY(!rig.d2xx.IsPortOpen());
        everyCallReturns(rig.handle, FT_INVALID_HANDLE);
        QVERIFY(rig.instrument->Received().empty());
        // Close released the port: it opens again.
        QCOMPARE(rig.Open(), FT_OK);
    }

    void openFailures() {
        std::string missingPath = "/nonexistent/ttyUSB9";
        SerialD2xx d2xx(InstrumentAt(&missingPath));
        std::string name = Description;
        FT_HANDLE handle = nullptr;
        QCOMPARE(d2xx.OpenEx(name.data(), FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_OPENED);
        QCOMPARE(handle, FT_HANDLE{nullptr});

        std::string other = "FT230X Basic UART";
        QCOMPARE(d2xx.OpenEx(other.data(), FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_FOUND);

        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        // An open device cannot be opened twice; the first handle keeps working.
        FT_HANDLE second = nullptr;
        QCOMPARE(rig.d2xx.OpenEx(name.data(), FT_OPEN_BY_DESCRIPTION, &second),
                 FT_DEVICE_NOT_OPENED);
        QCOMPARE(second, FT_HANDLE{nullptr});
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->Received() == "X"; }));
    }

    // A Linux pty keeps 8 data bits without parity whatever it is told, so the rows vary what it
    // does keep: speed, stop bits and flow control.
    void settingsReachTheTerminal_data() {
        QTest::addColumn<ULONG>("baud");
        QTest::addColumn<UCHAR>("stopBits");
        QTest::addColumn<USHORT>("flow");
        QTest::addColumn<speed_t>("speed");
        QTest::addColumn<tcflag_t>("cflagSet");
        QTest::addColumn<tcflag_t>("cflagClear");
        QTest::addColumn<tcflag_t>("iflagSet");

        const tcflag_t xonXoff = IXON | IXOFF;
        QTest::newRow("instrument: 9600 8N1, no flow control")
            << ULONG{9600} << UCHAR{0} << USHORT{0x0000} << speed_t{B9600} << tcflag_t{CS8}
            << tcflag_t{PARENB | CSTOPB | CRTSCTS} << tcflag_t{0};
        QTest::newRow("19200 8N2, RTS/CTS")
            << ULONG{19200} << UCHAR{2} << USHORT{0x0100} << speed_t{B19200}
            << tcflag_t{CS8 | CSTOPB | CRTSCTS} << tcflag_t{PARENB} << tcflag_t{0};
        QTest::newRow("4800 8N1, XON/XOFF")
            << ULONG{4800} << UCHAR{0} << USHORT{0x0400} << speed_t{B4800} << tcflag_t{CS8}
            << tcflag_t{PARENB | CSTOPB | CRTSCTS} << xonXoff;
    }
    void settingsReachTheTerminal() {
        QFETCH(ULONG, baud);
        QFETCH(UCHAR, stopBits);
        QFETCH(USHORT, flow);
        QFETCH(speed_t, speed);
        QFETCH(tcflag_t, cflagSet);
        QFETCH(tcflag_t, cflagClear);
        QFETCH(tcflag_t, iflagSet);

        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetBaudRate(rig.handle, baud), FT_OK);
        QCOMPARE(rig.d2xx.SetDataCharacteristics(rig.handle, 8, stopBits, 0), FT_OK);
        QCOMPARE(rig.d2xx.SetFlowControl(rig.handle, flow, 0x11, 0x13), FT_OK);

        termios settings{};
        QCOMPARE(tcgetattr(rig.instrument->SlaveFd(), &settings), 0);
        QCOMPARE(cfgetispeed(&settings), speed);
        QCOMPARE(cfgetospeed(&settings), speed);
        QCOMPARE(settings.c_cflag & (CSIZE | cflagSet), cflagSet);
        QCOMPARE(settings.c_cflag & cflagClear, tcflag_t{0});
        QCOMPARE(settings.c_iflag & (IXON | IXOFF), iflagSet);
        // Raw bytes: no translation of CR or LF on the way in or out.
        QCOMPARE(settings.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t{0});
        QCOMPARE(settings.c_oflag & OPOST, tcflag_t{0});
        QCOMPARE(settings.c_lflag & ICANON, tcflag_t{0});
    }

    void unsupportedSettingsAreRefused_data() {
        QTest::addColumn<ULONG>("baud");
        QTest::addColumn<UCHAR>("wordLength");
        QTest::addColumn<UCHAR>("stopBits");
        QTest::addColumn<UCHAR>("parity");
        QTest::addColumn<USHORT>("flow");
        QTest::addColumn<FT_STATUS>("baudStatus");
        QTest::addColumn<FT_STATUS>("dataStatus");
        QTest::addColumn<FT_STATUS>("flowStatus");

        const FT_STATUS ok = FT_OK;
        const FT_STATUS bad = FT_INVALID_PARAMETER;
        QTest::newRow("baud 0") << ULONG{0} << UCHAR{8} << UCHAR{0} << UCHAR{0} << USHORT{0}
                                << FT_STATUS{FT_INVALID_BAUD_RATE} << ok << ok;
        QTest::newRow("6 data bits")
            << ULONG{9600} << UCHAR{6} << UCHAR{0} << UCHAR{0} << USHORT{0} << ok << bad << ok;
        QTest::newRow("1.5 stop bits")
            << ULONG{9600} << UCHAR{8} << UCHAR{1} << UCHAR{0} << USHORT{0} << ok << bad << ok;
        QTest::newRow("parity 5") << ULONG{9600} << UCHAR{8} << UCHAR{0} << UCHAR{5} << USHORT{0}
                                  << ok << bad << ok;
        QTest::newRow("DTR/DSR flow control")
            << ULONG{9600} << UCHAR{8} << UCHAR{0} << UCHAR{0} << USHORT{0x0200} << ok << ok << bad;
    }
    void unsupportedSettingsAreRefused() {
        QFETCH(ULONG, baud);
        QFETCH(UCHAR, wordLength);
        QFETCH(UCHAR, stopBits);
        QFETCH(UCHAR, parity);
        QFETCH(USHORT, flow);
        QFETCH(FT_STATUS, baudStatus);
        QFETCH(FT_STATUS, dataStatus);
        QFETCH(FT_STATUS, flowStatus);

        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetBaudRate(rig.handle, baud), baudStatus);
        QCOMPARE(rig.d2xx.SetDataCharacteristics(rig.handle, wordLength, stopBits, parity),
                 dataStatus);
        QCOMPARE(rig.d2xx.SetFlowControl(rig.handle, flow, 0, 0), flowStatus);
        // A refused setting is no port failure: the port still carries bytes.
        QVERIFY(rig.d2xx.IsPortOpen());
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->Received() == "X"; }));
    }

    void bytesTravelUnchangedBothWays() {
        Rig rig({"record-one"});
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 5000, 0), FT_OK);

        // Windows-1252 letters and CR LF pass as they are: å ä ö, then a date-time line.
        const std::string swedish = "\xE5\xE4\xF6";
        const std::string dateLine = "2024-05-06 07:08\r\n";
        DWORD written = 0;
        std::string bytes = swedish;
        QCOMPARE(rig.d2xx.Write(rig.handle, bytes.data(), 3, &written), FT_OK);
        QCOMPARE(written, DWORD{3});
        QVERIFY(Eventually([&] { return rig.instrument->ProcessedBytes() == 3; }));
        QCOMPARE(rig.Write(dateLine), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->ProcessedBytes() == 3 + 18; }));
        QCOMPARE(rig.instrument->Received(), swedish + dateLine);
        QVERIFY(Eventually([&] { return rig.Queued() == 3; }));
        QCOMPARE(rig.lastStatus, FT_OK);
        QCOMPARE(rig.Read(3), std::string("?\r\n"));

        // Queued bytes are counted without an event loop and read from the front.
        QCOMPARE(rig.Write("1"), FT_OK);
        QVERIFY(Eventually([&] { return rig.Queued() == 12; }));
        QCOMPARE(rig.Read(4), std::string("reco"));
        QCOMPARE(rig.lastStatus, FT_OK);
        QCOMPARE(rig.Queued(), DWORD{8});
        QCOMPARE(rig.Read(8), std::string("rd-one\r\n"));
        QCOMPARE(rig.Queued(), DWORD{0});
        QCOMPARE(rig.Read(0), std::string());
        QCOMPARE(rig.lastStatus, FT_OK);
    }

    void readWaitsForMissingBytesUpToTheTimeout() {
        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 5000, 0), FT_OK);
        // Asked for more than has arrived, the read waits for the reply instead of returning
        // short.
        QCOMPARE(rig.Write("X"), FT_OK);
        QCOMPARE(rig.Read(6), std::string("#C00\r\n"));
        QCOMPARE(rig.lastStatus, FT_OK);

        // What never comes is not waited for beyond the read time-out: the read returns what
        // there is, successfully, as the vendor library does.
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 20, 0), FT_OK);
        QCOMPARE(rig.Write("X"), FT_OK);
        QCOMPARE(rig.Read(50), std::string("#C00\r\n"));
        QCOMPARE(rig.lastStatus, FT_OK);
    }

    void purgeDropsWhatArrivedBeforeIt() {
        Rig rig({"record-one"});
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 5000, 0), FT_OK);
        // One answer already in Qt's own buffer, one still in the driver's queue.
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.Queued() == 6; }));
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->RepliedBytes() == 12; }));

        QCOMPARE(rig.d2xx.Purge(rig.handle, FT_PURGE_RX), FT_OK);
        QCOMPARE(rig.Queued(), DWORD{0});
        QCOMPARE(rig.Write("1"), FT_OK);
        QCOMPARE(rig.Read(12), std::string("record-one\r\n"));
        QCOMPARE(rig.lastStatus, FT_OK);
    }

    // Like the vendor library, the purge drops only what has come in: an answer still on the line
    // arrives after it and is read.
    void purgeKeepsWhatArrivesAfterIt() {
        Rig rig({"record-one"});
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 5000, 0), FT_OK);
        rig.instrument->SetAnswerDelayFor("X", 1000);
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->ProcessedBytes() == 1; }));
        QCOMPARE(rig.d2xx.Purge(rig.handle, FT_PURGE_RX), FT_OK);
        QCOMPARE(rig.Queued(), DWORD{0});
        QVERIFY(Eventually([&] { return rig.Queued() == 6; }));
        QCOMPARE(rig.Read(6), std::string("#C01\r\n"));
    }

    // The instrument's side stops taking bytes (output suspended, or its buffer full): the write
    // gives up after the read time-out, whatever the write time-out says, and drops what it
    // could not send.
    void writeThatCannotFinishFails_data() {
        QTest::addColumn<bool>("outputSuspended");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<ULONG>("writeTimeout");

        QTest::newRow("output suspended, no write time-out") << true << 1 << ULONG{0};
        QTest::newRow("buffer full, write time-out beyond the read time-out")
            << false << (1 << 20) << ULONG{60'000};
    }
    void writeThatCannotFinishFails() {
        QFETCH(bool, outputSuspended);
        QFETCH(int, bytes);
        QFETCH(ULONG, writeTimeout);
        DeafPty pty;
        QVERIFY(pty.ok);
        SerialD2xx d2xx(PortsOf({{"ttyUSB0", Description, 0x0403, pty.path}}));
        std::string name = Description;
        FT_HANDLE handle = nullptr;
        QCOMPARE(d2xx.OpenEx(name.data(), FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
        QCOMPARE(d2xx.SetFlowControl(handle, FT_FLOW_NONE, 0, 0), FT_OK);
        QCOMPARE(d2xx.SetTimeouts(handle, 5000, writeTimeout), FT_OK);
        // After the port's own settings, which may restart suspended output.
        if (outputSuspended) {
            QCOMPARE(tcflow(pty.slave, TCOOFF), 0);
        }

        std::string text(static_cast<std::size_t>(bytes), 'X');
        DWORD written = 0;
        QElapsedTimer clock;
        clock.start();
        Watchdog watchdog(pty);
        const FT_STATUS status =
            d2xx.Write(handle, text.data(), static_cast<DWORD>(text.size()), &written);
        QVERIFY2(!watchdog.Stop(), "the write waited until the watchdog let the bytes through");
        qInfo("the write returned after %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(status, FT_IO_ERROR);
        QVERIFY(written < DWORD(bytes));
        // The port stays usable, and nothing of the failed write is still waiting to go.
        DWORD rx = 0;
        DWORD tx = 0;
        DWORD event = 0;
        QCOMPARE(d2xx.GetStatus(handle, &rx, &tx, &event), FT_OK);
        QCOMPARE(tx, DWORD{0});
    }

    void hangUpIsReportedOnceAndClosesThePort() {
        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        QCOMPARE(rig.Write("X"), FT_OK);
        QVERIFY(Eventually([&] { return rig.instrument->ProcessedBytes() == 1; }));
        rig.instrument->HangUp();

        QCOMPARE(rig.Queued(), DWORD{0});
        QCOMPARE(rig.lastStatus, FT_IO_ERROR);
        QVERIFY(!rig.d2xx.IsPortOpen());

        QCOMPARE(rig.Queued(), DWORD{0});
        QCOMPARE(rig.lastStatus, FT_INVALID_HANDLE);
        QCOMPARE(rig.Read(6), std::string());
        QCOMPARE(rig.lastStatus, FT_INVALID_HANDLE);
        QCOMPARE(rig.Write("1"), FT_INVALID_HANDLE);
        QCOMPARE(rig.d2xx.SetBaudRate(rig.handle, 9600), FT_INVALID_HANDLE);
        QCOMPARE(rig.d2xx.Close(rig.handle), FT_INVALID_HANDLE);
    }

    void hangUpWhileTheEventLoopRunsClosesThePort_data() {
        QTest::addColumn<bool>("purge");
        QTest::newRow("then a write") << false;
        QTest::newRow("then a purge") << true;
    }
    void hangUpWhileTheEventLoopRunsClosesThePort() {
        QFETCH(bool, purge);
        Rig rig;
        QCOMPARE(rig.Open(), FT_OK);
        rig.instrument->HangUp();
        const auto nextCall = [&] {
            return purge ? rig.d2xx.Purge(rig.handle, FT_PURGE_RX) : rig.Write("X");
        };

        // The window's event loop notices the dead port between two clicks; the port must be
        // closed then, or Qt reports it again on every pass of the loop.
        QVERIFY(Eventually([&] {
            QCoreApplication::processEvents();
            return !rig.d2xx.IsPortOpen();
        }));
        for (int pass = 0; pass < 10; ++pass) {
            QCoreApplication::processEvents();
        }
        QVERIFY(!rig.d2xx.IsPortOpen());

        QCOMPARE(nextCall(), FT_IO_ERROR);
        QCOMPARE(nextCall(), FT_INVALID_HANDLE);
    }

    void openAgainAfterTheInstrumentReturns() {
        Rig rig({"first"});
        QCOMPARE(rig.Open(), FT_OK);
        const FT_HANDLE first = rig.handle;
        rig.instrument->HangUp();
        QCOMPARE(rig.Write("X"), FT_IO_ERROR);

        // Plugged in again it may come back on another port; the list is asked anew.
        auto returned = std::make_unique<PtyInstrument>(std::vector<std::string>{"first", "2nd"});
        rig.path = returned->SlavePath();
        rig.instrument = std::move(returned);
        QCOMPARE(rig.Open(), FT_OK);
        QVERIFY(rig.handle != first);
        QVERIFY(rig.d2xx.IsPortOpen());

        DWORD written = 0;
        char x[] = "X";
        QCOMPARE(rig.d2xx.Write(first, x, 1, &written), FT_INVALID_HANDLE);
        QCOMPARE(rig.d2xx.SetTimeouts(rig.handle, 5000, 0), FT_OK);
        QCOMPARE(rig.Write("X"), FT_OK);
        QCOMPARE(rig.Read(6), std::string("#C02\r\n"));
        QCOMPARE(rig.lastStatus, FT_OK);
        QCOMPARE(rig.instrument->Received(), std::string("X"));
    }
};

QTEST_GUILESS_MAIN(TestSerialD2xx)
#include "tst_serial_d2xx.moc"
