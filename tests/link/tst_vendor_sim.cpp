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
    void libraryWithoutVersionFunctionStillLoads();
    void versionText_data();
    void versionText();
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

void VendorSimTest::libraryWithoutVersionFunctionStillLoads() {
    // The simulator has no FT_GetLibraryVersion, like older FTDI libraries: it must be used all
    // the same, with no version to tell.
    const std::unique_ptr<VendorD2xx> d2xx = VendorD2xx::Load();
    QVERIFY(d2xx->Loaded());
    QVERIFY(!d2xx->LibraryVersion().has_value());
    QVERIFY(!VendorD2xx::Load("libno-such-d2xx.so")->LibraryVersion().has_value());
}

void VendorSimTest::versionText_data() {
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QString>("text");
    QTest::newRow("published example") << 0x00030115u << "3.01.15";
    QTest::newRow("two-digit parts") << 0x00021236u << "2.12.36";
    QTest::newRow("top byte ignored") << 0xFF010203u << "1.02.03";
    QTest::newRow("zero") << 0u << "0.00.00";
}

void VendorSimTest::versionText() {
    QFETCH(quint32, packed);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(LibraryVersionText(packed)), text);
}

QTEST_APPLESS_MAIN(VendorSimTest)
#include "tst_vendor_sim.moc"
