/*
 * Picks how the program reaches the instrument and pairs that backend with a function that
 * describes it, run later on demand. The vendor library wins when it loads; otherwise a build with
 * serial-port support uses the serial backend, and any other build keeps the unloaded library.
 */
#include "LinkBackend.h"

#include "VendorD2xx.h"

#if LACKPROV_WITH_SERIALPORT
#include "SerialD2xx.h"
#endif

namespace {

const QString LibraryFile = QString::fromLatin1(VendorD2xx::LibraryName);

QString DescribeLibrary(const VendorD2xx& vendor) {
    // An empty optional means the library gave no version, so the text says it is unknown.
    if (const std::optional<DWORD> version = vendor.LibraryVersion()) {
        return QStringLiteral("FTDI:s drivrutin (%1), version %2")
            .arg(LibraryFile, QString::fromStdString(LibraryVersionText(*version)));
    }
    return QStringLiteral("FTDI:s drivrutin (%1), version okänd").arg(LibraryFile);
}

} // namespace

LinkChoice ChooseLink() {
    std::unique_ptr<VendorD2xx> vendor = VendorD2xx::Load();
    if (vendor->Loaded()) {
        // The raw pointer stays valid after the move because only ownership passes into the
        // LinkChoice, not the object itself.
        const VendorD2xx* loaded = vendor.get();
        return {std::move(vendor), [loaded] { return DescribeLibrary(*loaded); }};
    }
#if LACKPROV_WITH_SERIALPORT
    return {MakeSerialD2xx(), [] {
                return QStringLiteral("Systemets serieport för FTDI-enheter (utan FTDI:s "
                                      "drivrutin %1)")
                    .arg(LibraryFile);
            }};
#else
    return {
        std::move(vendor), [] {
            return QStringLiteral("Ingen: FTDI:s drivrutin (%1) hittades inte").arg(LibraryFile);
        }};
#endif
}
