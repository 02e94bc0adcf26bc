#include "WindowsModules.h"

#include <windows.h>

#include <cstdint>
#include <cwctype>
#include <vector>

namespace windows_modules {
namespace {

std::wstring DirectoryOf(HMODULE module) {
    std::vector<wchar_t> path(MAX_PATH * 4);
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    std::wstring directory(path.data(), length);
    directory = directory.substr(0, directory.find_last_of(L"\\/"));
    for (wchar_t& c : directory) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return directory;
}

} // namespace

std::wstring ProgramDirectory() {
    return DirectoryOf(nullptr);
}

std::wstring LoadedFrom(const wchar_t* moduleName) {
    const HMODULE module = GetModuleHandleW(moduleName);
    return module == nullptr ? std::wstring() : DirectoryOf(module);
}

long CountWithDefaultSearch(const wchar_t* moduleName, unsigned long numberOnlyFlag) {
    const HMODULE library = LoadLibraryW(moduleName);
    if (library == nullptr) {
        return -1;
    }
    using ListDevicesFn = DWORD(WINAPI*)(void*, void*, DWORD);
    const auto listDevices = reinterpret_cast<ListDevicesFn>(
        reinterpret_cast<std::uintptr_t>(GetProcAddress(library, "FT_ListDevices")));
    long count = -1;
    DWORD listed = 0;
    if (listDevices != nullptr && listDevices(&listed, nullptr, numberOnlyFlag) == 0) {
        count = static_cast<long>(listed);
    }
    FreeLibrary(library);
    return count;
}

} // namespace windows_modules
