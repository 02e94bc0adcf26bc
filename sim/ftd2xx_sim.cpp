// The simulated instrument as a drop-in D2XX library: the eleven functions with C linkage and their
// plain names, so the program's run-time loader takes it for the vendor's driver. It holds a few
// stored measurements and answers at once. With LACKPROV_SIM_TRACE naming a file, it appends
// every call to that file in the trace format, so that a check from outside can follow what the
// program sent. LACKPROV_SIM_DELAYS makes it answer late, on the real clock: a comma-separated
// list of "all=MS" (every answer), "COMMAND=MS" (e.g. "2=150", "X=1200") and "#N=MS" (the Nth
// answer), e.g. "all=20,2=150,#3=800".

#include "SampleRecords.h"
#include "SimInstrument.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#if defined(_WIN32)
#define LACKPROV_SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define LACKPROV_SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

void ConfigureDelays(SimInstrument& sim, const std::string& settings) {
    std::istringstream list(settings);
    std::string item;
    while (std::getline(list, item, ',')) {
        const auto equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        const std::string key = item.substr(0, equals);
        const int ms = std::atoi(item.c_str() + equals + 1);
        if (key == "all") {
            sim.SetAnswerDelay(ms);
        } else if (key[0] == '#') {
            sim.SetAnswerDelayForAnswer(std::atoi(key.c_str() + 1), ms);
        } else {
            sim.SetAnswerDelayFor(key, ms);
        }
    }
}

struct Instrument {
    std::mutex mutex;
    Trace trace;
    SimInstrument sim{trace};
    std::ofstream traceFile;

    Instrument() {
        SystemPlatform clock;
        sim.SetRecords(sample::Records(clock.Now()));
        sim.KeepTime([] { return SystemPlatform().SteadyMs(); });
        if (const char* delays = std::getenv("LACKPROV_SIM_DELAYS"); delays != nullptr) {
            ConfigureDelays(sim, delays);
        }
        if (const char* path = std::getenv("LACKPROV_SIM_TRACE"); path != nullptr && *path) {
            traceFile.open(path, std::ios::app);
        }
    }

    void WriteTrace() {
        for (const std::string& line : trace.Lines()) {
            if (traceFile.is_open()) {
                traceFile << line << '\n';
            }
        }
        traceFile.flush();
        trace.Clear();
    }
};

Instrument& Shared() {
    static Instrument instrument;
    return instrument;
}

template <typename Call> FT_STATUS Locked(Call call) {
    Instrument& instrument = Shared();
    const std::lock_guard<std::mutex> lock(instrument.mutex);
    const FT_STATUS status = call(instrument.sim);
    instrument.WriteTrace();
    return status;
}

} // namespace

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_ListDevices(void* arg1, void* arg2,
                                                                DWORD flags) {
    return Locked([&](SimInstrument& sim) { return sim.ListDevices(arg1, arg2, flags); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_OpenEx(void* arg, DWORD flags,
                                                           FT_HANDLE* handle) {
    return Locked([&](SimInstrument& sim) { return sim.OpenEx(arg, flags, handle); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
    return Locked([&](SimInstrument& sim) { return sim.SetBaudRate(handle, baudRate); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle,
                                                                           UCHAR wordLength,
                                                                           UCHAR stopBits,
                                                                           UCHAR parity) {
    return Locked([&](SimInstrument& sim) {
        return sim.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetFlowControl(FT_HANDLE handle,
                                                                   USHORT flowControl, UCHAR xon,
                                                                   UCHAR xoff) {
    return Locked(
        [&](SimInstrument& sim) { return sim.SetFlowControl(handle, flowControl, xon, xoff); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout,
                                                                ULONG writeTimeout) {
    return Locked(
        [&](SimInstrument& sim) { return sim.SetTimeouts(handle, readTimeout, writeTimeout); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer,
                                                          DWORD bytesToWrite, DWORD* bytesWritten) {
    return Locked(
        [&](SimInstrument& sim) { return sim.Write(handle, buffer, bytesToWrite, bytesWritten); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes,
                                                              DWORD* txBytes, DWORD* eventDWord) {
    return Locked(
        [&](SimInstrument& sim) { return sim.GetStatus(handle, rxBytes, txBytes, eventDWord); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer,
                                                         DWORD bytesToRead, DWORD* bytesReturned) {
    return Locked(
        [&](SimInstrument& sim) { return sim.Read(handle, buffer, bytesToRead, bytesReturned); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Purge(FT_HANDLE handle, ULONG mask) {
    return Locked([&](SimInstrument& sim) { return sim.Purge(handle, mask); });
}

LACKPROV_SIM_EXPORT FT_STATUS LACKPROV_D2XX_CALL FT_Close(FT_HANDLE handle) {
    return Locked([&](SimInstrument& sim) { return sim.Close(handle); });
}
