# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, for Qt itself and for the
# program built against that Qt. Unlike packaging/mingw-w64-x86_64.cmake nothing is linked
# -static: the Qt DLLs and the program share one C++ run time (libstdc++, libgcc_s,
# libwinpthread DLLs deployed beside them), so exceptions and allocations can cross DLL borders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: Qt's threads and std::mutex need it with this compiler release.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The cross Qt, when given, is searched like the MinGW system root.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${LACKPROV_WINDOWS_QT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LACKPROV_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
