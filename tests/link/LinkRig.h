#pragma once
// Module1 wired to the simulated instrument and the virtual platform, all writing one trace.

#include "Module1.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "TraceLines.h"
#include "VirtualPlatform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

struct LinkRig {
    Trace trace;
    VirtualPlatform platform{trace, LocalDateTime{2025, 3, 5, 14, 30, 0}};
    SimInstrument sim{trace};
    Module1 link{sim, platform};

    // Count, description and open, as the connect handler starts; the trace starts after it.
    void Open() {
        link.GetDeviceCount();
        link.GetDeviceDescription();
        link.OpenDevice();
        trace.Clear();
    }
};

inline QString Text(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

inline QByteArray Bytes(const std::string& bytes) {
    return QByteArray::fromStdString(bytes);
}

// A reply buffer as Module1 should hold it: the given characters, then NUL up to the capacity.
inline std::u16string Padded(const std::u16string& front, int capacity) {
    std::u16string text = front;
    text.resize(static_cast<std::size_t>(capacity), u'\0');
    return text;
}
