// A disk that reports a failed sync after the data got in, as a share or a failing disk may:
// preloaded (LD_PRELOAD) into a child process, it fails every n-th fsync of a file whose path holds
// the given text, with EIO, after the real fsync.
//   LACKPROV_FAIL_FSYNC_MATCH=/protokoll LACKPROV_FAIL_FSYNC_EVERY=3

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real_fsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    static std::atomic<int> count{0};
    const int result = real_fsync(fd);
    const char* match = std::getenv("LACKPROV_FAIL_FSYNC_MATCH");
    const char* every = std::getenv("LACKPROV_FAIL_FSYNC_EVERY");
    if (result != 0 || match == nullptr || every == nullptr || std::atoi(every) <= 0) {
        return result;
    }
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, path, sizeof path - 1);
    if (size <= 0) {
        return result;
    }
    path[size] = '\0';
    if (std::strstr(path, match) != nullptr && ++count % std::atoi(every) == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
