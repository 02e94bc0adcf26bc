// The run-time D2XX loader on Windows, run under wine by scripts/check-windows.sh:
//
//   windows_loader own-directory   FTD2XX.DLL (the simulated instrument) lies beside the program:
//                                  it is the one loaded, and Module1 makes the connect round trip
//                                  through its stdcall functions.
//   windows_loader planted-only    no FTD2XX.DLL beside the program, a decoy one in the current
//                                  directory and on PATH: nothing is loaded and no device is seen,
//                                  while the default search would have taken the decoy.
//
// Prints each failed check and ends with "N passed, N failed"; the exit status is 0 only when
// nothing failed.

#include "Module1.h"
#include "SampleRecords.h"
#include "VendorD2xx.h"
#include "VirtualPlatform.h"
#include "WindowsModules.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

std::string Narrow(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return bytes;
}

// The text up to the first NUL: the rest of a fixed buffer is filler.
std::string Leading(const std::u16string& buffer) {
    return Narrow(buffer.substr(0, buffer.find(u'\0')));
}

std::string Narrow(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t c : text) {
        bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return bytes;
}

bool IsHexDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || (c >= 'A' && c <= 'F');
}

void OwnDirectory() {
    const std::unique_ptr<VendorD2xx> d2xx = VendorD2xx::Load();
    Check(d2xx->Loaded(), "FTD2XX.DLL beside the program is loaded with all eleven functions");
    if (!d2xx->Loaded()) {
        return;
    }
    const std::wstring loadedFrom = windows_modules::LoadedFrom(L"FTD2XX.DLL");
    const std::wstring programDir = windows_modules::ProgramDirectory();
    Check(loadedFrom == programDir, "FTD2XX.DLL came from \"" + Narrow(loadedFrom) +
                                        "\", not from the program's directory " +
                                        Narrow(programDir));

    Trace trace;
    VirtualPlatform platform(trace, {2025, 3, 5, 14, 30, 0});
    Module1 link(*d2xx, platform);

    Check(link.GetDeviceCount() == 1, "one device is listed");
    Check(link.LinkStatus() == FT_OK, "listing the devices succeeds");
    const std::u16string description = link.GetDeviceDescription();
    Check(description.size() == Module1::DescriptionCapacity, "the description buffer keeps 256");
    Check(Leading(description) == "FT232R USB UART",
          "device 0 is the simulated converter, got \"" + Leading(description) + "\"");
    Check(link.OpenDevice() == FT_OK, "the device opens by its description");
    Check(link.DeviceHandle() != nullptr, "opening gives a handle");
    Check(link.SetBaudRate(9600) == FT_OK, "9600 baud is taken");
    Check(link.SetDataCharacteristics() == FT_OK, "8N1 is taken");
    Check(link.SetFlowControl() == FT_OK, "no flow control is taken");
    Check(link.SetTimeouts() == FT_OK, "the time-outs are taken");

    Check(link.WriteText(u"X") == FT_OK, "the count command is written");
    Check(link.BytesWritten() == 1, "one byte is written for \"X\"");
    const std::string count = Narrow(link.ReadReply());
    char expectedCount[8];
    std::snprintf(expectedCount, sizeof expectedCount, "#C%02X\r\n",
                  static_cast<unsigned>(sample::Records({2025, 3, 5, 0, 0, 0}).size()));
    Check(link.BytesReturned() == 6, "the count reply is six bytes");
    Check(count.compare(0, 6, expectedCount) == 0,
          "the count reply is " + std::string(expectedCount));

    Check(link.WriteText(u"1") == FT_OK, "the first record is asked for");
    const std::string record = Narrow(link.ReadReply());
    Check(link.BytesReturned() == 32, "a record reply is 30 characters and CR LF");
    bool recordShape = record.size() >= 32 && record.compare(30, 2, "\r\n") == 0;
    for (int i = 0; recordShape && i < 30; ++i) {
        recordShape = i < 10 ? std::isdigit(static_cast<unsigned char>(record[i])) != 0
                             : IsHexDigit(record[i]);
    }
    Check(recordShape, "the record is 10 digits and 20 hex digits: " + record.substr(0, 32));
    // The library answers at once; the only pauses are the two of ReadReply, on the virtual clock.
    Check(trace.Lines() == std::vector<std::string>{"Sleep(500)", "Sleep(500)"},
          "the pauses are the two of ReadReply:\n" + trace.Text());

    Check(link.CloseDevice() == FT_OK, "the device closes");
    Check(link.CloseDevice() != FT_OK, "a closed handle is refused");
}

void PlantedOnly() {
    {
        const std::unique_ptr<VendorD2xx> d2xx = VendorD2xx::Load();
        Check(!d2xx->Loaded(), "no FTD2XX.DLL is loaded from the current directory or PATH");
        Check(windows_modules::LoadedFrom(L"FTD2XX.DLL").empty(),
              "no FTD2XX.DLL is in the process");

        Trace trace;
        VirtualPlatform platform(trace, {2025, 3, 5, 14, 30, 0});
        Module1 link(*d2xx, platform);
        Check(link.GetDeviceCount() == 0, "no device is counted");
        Check(link.LinkStatus() == FT_DEVICE_NOT_FOUND, "listing reports no device found");
        Check(Leading(link.GetDeviceDescription()).empty(), "no description is delivered");
        Check(link.OpenDevice() != FT_OK, "nothing opens");
        Check(link.WriteText(u"X") != FT_OK, "nothing is written");
        link.ReadReply();
        Check(link.BytesReturned() == 0, "nothing is read");
    }

    // The decoy is a working library that the default search does find: the checks above would
    // mean nothing otherwise.
    const long decoyCount =
        windows_modules::CountWithDefaultSearch(L"FTD2XX.DLL", FT_LIST_NUMBER_ONLY);
    Check(decoyCount == 7, "the default search finds the planted FTD2XX.DLL that lists seven "
                           "devices, got " +
                               std::to_string(decoyCount));
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "own-directory") {
        OwnDirectory();
    } else if (mode == "planted-only") {
        PlantedOnly();
    } else {
        std::printf("usage: %s own-directory|planted-only\n", argc > 0 ? argv[0] : "loader");
        return 2;
    }
    std::printf("%s: %d passed, %d failed\n", mode.c_str(), passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
