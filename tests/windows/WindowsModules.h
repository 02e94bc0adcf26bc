#pragma once
// What the Windows loader has put into this process, asked without <windows.h> in the caller:
// that header's DWORD and ULONG differ in type from the link's own D2XX declarations.

#include <string>

namespace windows_modules {

// Lower-case directory of the program's own .exe.
std::wstring ProgramDirectory();
// Lower-case directory the named DLL was loaded from; empty when it is not in the process.
std::wstring LoadedFrom(const wchar_t* moduleName);
// Loads the named DLL with the default search order (current directory and PATH included), asks
// its FT_ListDevices for the device count with the given flags, and unloads it. -1 when no such
// library or function is found.
long CountWithDefaultSearch(const wchar_t* moduleName, unsigned long numberOnlyFlag);

} // namespace windows_modules
