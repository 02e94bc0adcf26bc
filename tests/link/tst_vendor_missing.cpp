// Runs with a loader search path that holds no D2XX library: the program must see no device.

#include "Module1.h"
#include "VendorD2xx.h"
#include "VirtualPlatform.h"

#include <QtTest>

class VendorMissingTest : public QObject {
    Q_OBJECT

private slots:
    void meansNoDevice_data();
    void meansNoDevice();
};

void VendorMissingTest::meansNoDevice_data() {
    QTest::addColumn<QString>("library");
    QTest::newRow("driver not installed") << QString::fromLatin1(VendorD2xx::LibraryName);
    QTest::newRow("unknown name") << QStringLiteral("libftd2xx-not-here.so");
#if defined(__linux__)
    QTest::newRow("library without the functions") << QStringLiteral("libm.so.6");
#endif
}

void VendorMissingTest::meansNoDevice() {
    QFETCH(QString, library);
    const std::unique_ptr<VendorD2xx> d2xx = VendorD2xx::Load(library.toStdString());
    if (d2xx->Loaded() && library == QLatin1String(VendorD2xx::LibraryName)) {
        QSKIP("a D2XX driver is installed on this machine");
    }
    QVERIFY(!d2xx->Loaded());

    DWORD count = 7;
    QCOMPARE(d2xx->ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_DEVICE_NOT_FOUND);
    QCOMPARE(count, DWORD{0});

    Trace trace;
    VirtualPlatform platform(trace, {2025, 3, 5, 14, 30, 0});
    Module1 link(*d2xx, platform);
    QCOMPARE(link.GetDeviceCount(), 0);
    QVERIFY(link.LinkStatus() != 0);
    QVERIFY(link.GetDeviceDescription() == std::u16string(Module1::DescriptionCapacity, u'\0'));
    QVERIFY(link.LinkStatus() != 0);
    QVERIFY(link.OpenDevice() != 0);
    QVERIFY(link.SetBaudRate(9600) != 0);
    QVERIFY(link.SetDataCharacteristics() != 0);
    QVERIFY(link.SetFlowControl() != 0);
    QVERIFY(link.SetTimeouts() != 0);
    QVERIFY(link.WriteText(u"X") != 0);
    QVERIFY(link.ReadReply() == std::u16string(Module1::ReceiveCapacity, u'\0'));
    QVERIFY(link.LinkStatus() != 0);
    QCOMPARE(link.BytesReturned(), 0);
    QVERIFY(link.CloseDevice() != 0);
}

QTEST_APPLESS_MAIN(VendorMissingTest)
#include "tst_vendor_missing.moc"
