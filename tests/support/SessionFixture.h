#pragma once
// The conversation with the simulated instrument on a virtual clock that starts on 7 March 2010 at
// 09:45; the instrument's calls and the pauses go into one trace.

#include "InstrumentSession.h"
#include "LogText.h"
#include "Module1.h"
#include "SimInstrument.h"
#include "Trace.h"
#include "VirtualPlatform.h"

inline LocalDateTime StartTime() {
    return {2010, 3, 7, 9, 45, 0};
}

struct SessionFixture {
    explicit SessionFixture(LocalDateTime start = StartTime())
        : instrument(trace), platform(trace, start), link(instrument, platform),
          session(link, platform) {
        instrument.KeepTime([this] { return platform.SteadyMs(); });
    }

    // Keeps the log as the window would show it.
    instrument::Exchange Keep(instrument::Exchange exchange) {
        for (const instrument::LogStep& step : exchange.log) {
            log.Apply(step);
        }
        return exchange;
    }

    Trace trace;
    SimInstrument instrument;
    VirtualPlatform platform;
    Module1 link;
    instrument::InstrumentSession session;
    instrument::LogText log;
};
