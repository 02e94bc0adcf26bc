#pragma once
// The one place that chooses how the program reaches the instrument; the backends do not know of
// each other.

#include "D2xx.h"

#include <memory>

// The FTDI D2XX library when it loads; otherwise the system's serial ports of FTDI devices, or, in
// a build without Qt SerialPort, the unloaded library, which reports that no device is attached.
std::unique_ptr<D2xx> MakeD2xx();
