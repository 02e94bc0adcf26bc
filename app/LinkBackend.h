#pragma once
// The one place that chooses how the program reaches the instrument; the backends do not know of
// each other.

#include "D2xx.h"

#include <QString>

#include <functional>
#include <memory>

struct LinkChoice {
    std::unique_ptr<D2xx> d2xx;
    // What was found, in the operator's words, for the About window and a call to support; asked
    // for once the window is up (it may ask the library for its version). Valid while d2xx lives.
    std::function<QString()> describe;
};

// The FTDI D2XX library when it loads; otherwise the system's serial ports of FTDI devices, or, in
// a build without Qt SerialPort, the unloaded library, which reports that no device is attached.
LinkChoice ChooseLink();
