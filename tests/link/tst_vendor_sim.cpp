// Runs with the loader's search path pointed at the simulator built as the D2XX library, as
// scripts/run.sh --simulate does, and goes through the real run-time loading by library name.

#include "Module1.h"
#include "SampleRecords.h"
#include "VendorD2xx.h"
#include "VirtualPlatform.h"

#include <QtTest>

class VendorSimTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheLoadedLibrary();
};

void VendorSimTest::roundTripThroughTheLoadedLibrary() {
    const std::unique_ptr<VendorD2xx> d2xx = VendorD2xx::Load();
    QVERIFY2(d2xx->Loaded(), "the simulator library was not found by its name");

    Trace trace;
    VirtualPlatform platform(trace, {2025, 3, 5, 14, 30, 0});
    Module1 link(*d2xx, platform);

    QCOMPARE(link.GetDeviceCount(), 1);
    QCOMPARE(link.LinkStatus(), 0);
    const QString description = QString::fromStdU16String(link.GetDeviceDescription());
    QCOMPARE(description.size(), Module1::DescriptionCapacity);
    QCOMPARE(description.section(QChar(0), 0, 0), QStringLiteral("FT232R USB UART"));
    QCOMPARE(link.OpenDevice(), 0);
    QVERIFY(link.DeviceHandle() != nullptr);
    QCOMPARE(link.SetBaudRate(9600), 0);
    QCOMPARE(link.SetDataCharacteristics(), 0);
    QCOMPARE(link.SetFlowControl(), 0);
    QCOMPARE(link.SetTimeouts(), 0);

    QCOMPARE(link.WriteText(u"X"), 0);
    QCOMPARE(link.BytesWritten(), 1);
    const QString count = QString::fromStdU16String(link.ReadReply());
    const auto stored = sample::Records({2025, 3, 5, 0, 0, 0}).size();
    QCOMPARE(count.left(6), QStringLiteral("#C%1\r\n").arg(stored, 2, 16, QChar('0')).toUpper());

    QCOMPARE(link.WriteText(u"1"), 0);
    const QString record = QString::fromStdU16String(link.ReadReply());
    QCOMPARE(link.BytesReturned(), 32);
    QVERIFY2(QRegularExpression("^[0-9]{10}[0-9A-F]{20}\r\n$").match(record.left(32)).hasMatch(),
             qPrintable(record.left(32)));
    // Only the two virtual pauses of ReadReply: the library itself never waits.
    QCOMPARE(trace.Lines(), (std::vector<std::string>{"Sleep(500)", "Sleep(500)"}));

    QCOMPARE(link.CloseDevice(), 0);
    QVERIFY(link.CloseDevice() != 0);
}

QTEST_APPLESS_MAIN(VendorSimTest)
#include "tst_vendor_sim.moc"
