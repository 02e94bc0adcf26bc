#include "LinkBackend.h"

#include "VendorD2xx.h"

#if LACKPROV_WITH_SERIALPORT
#include "SerialD2xx.h"
#endif

std::unique_ptr<D2xx> MakeD2xx() {
    std::unique_ptr<VendorD2xx> vendor = VendorD2xx::Load();
#if LACKPROV_WITH_SERIALPORT
    if (!vendor->Loaded()) {
        return MakeSerialD2xx();
    }
#endif
    return vendor;
}
