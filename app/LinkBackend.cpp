#include "LinkBackend.h"

#include "VendorD2xx.h"

#if LACKPROV_WITH_SERIALPORT
#include "SerialD2xx.h"
#endif

namespace {

QString DescribeLibrary(const VendorD2xx& vendor) {
    const QString name = QString::fromLatin1(VendorD2xx::LibraryName);
    if (const std::optional<DWORD> version = vendor.LibraryVersion()) {
        return QStringLiteral("FTDI:s drivrutin (%1), version %2")
            .arg(name, QString::fromStdString(LibraryVersionText(*version)));
    }
    return QStringLiteral("FTDI:s drivrutin (%1), version okänd").arg(name);
}

} // namespace

LinkChoice ChooseLink() {
    std::unique_ptr<VendorD2xx> vendor = VendorD2xx::Load();
    if (vendor->Loaded()) {
        QString description = DescribeLibrary(*vendor);
        return {std::move(vendor), description};
    }
#if LACKPROV_WITH_SERIALPORT
    return {MakeSerialD2xx(), QStringLiteral("Systemets serieport för FTDI-enheter (utan FTDI:s "
                                             "drivrutin %1)")
                                  .arg(QString::fromLatin1(VendorD2xx::LibraryName))};
#else
    return {std::move(vendor), QStringLiteral("Ingen: FTDI:s drivrutin (%1) hittades inte")
                                   .arg(QString::fromLatin1(VendorD2xx::LibraryName))};
#endif
}

std::unique_ptr<D2xx> MakeD2xx() {
    return ChooseLink().d2xx;
}
