#pragma once
// The one place that talks to the operating system's loader: opens a shared library by its plain
// file name through the system's own search rules and looks up symbols in it. Move-only; the
// library is closed when the object goes.

#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Linux and macOS: dlopen's normal search (LD_LIBRARY_PATH, the loader cache, system
    // directories). Windows: only the system directory and the program's own directory, so a
    // library planted in the current directory or on PATH is never picked up.
    static DynamicLibrary Open(const std::string& fileName);

    bool IsOpen() const { return handle_ != nullptr; }
    // Null when the library is not open or has no such symbol.
    void* Symbol(const char* name) const;
    void Close();

private:
    void* handle_ = nullptr;
};
