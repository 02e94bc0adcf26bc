#pragma once
// Small file systems of the test's own (tmpfs), to make a folder really full or really read-only:
// permissions alone do not stop root. The test process moves into a mount namespace of its own at
// its start, so the mounts are seen by nobody else and vanish with the process.

#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace private_mounts {

inline bool& Available() {
    static bool available = false;
    return available;
}

// Call first thing in main, before any thread starts.
inline void Enter() {
    Available() = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Empty on success, otherwise what went wrong.
inline QString MountTmpfs(const QString& path, const char* options) {
    if (mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", 0, options) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

inline QString Remount(const QString& path, bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", flags, nullptr) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

inline void Unmount(const QString& path) {
    umount2(path.toLocal8Bit().constData(), MNT_DETACH);
}

} // namespace private_mounts
