#!/usr/bin/python3
"""A share that stops answering: a FUSE passthrough of one folder that holds every call while a
flag file exists, as a network folder does whose server went quiet. Calls made meanwhile wait and
are done once the flag goes (a write too, as a server finishes it). A caller being killed gets its
call back at once, failed, as from SMB and NFS, whose waits a kill ends: a FUSE file system has to
say so itself.

    blocking_share.py <folder shown> <mount point> <flag file>

Runs in the foreground until unmounted. Needs root and /dev/fuse (Debian: python3-fusepy, fuse3).
"""

import errno
import os
import sys
import time

import fusepy
from fusepy import FUSE, FuseOSError, Operations


def _being_killed(thread):
    """Whether the calling thread has SIGKILL pending (the end of its process kills it too)."""
    try:
        with open('/proc/%d/status' % thread) as status:
            for line in status:
                if line.startswith('SigPnd:') or line.startswith('ShdPnd:'):
                    if int(line.split()[1], 16) & (1 << 8):
                        return True
    except OSError:
        return True
    return False


class BlockingShare(Operations):
    def __init__(self, root, flag):
        self.root = root
        self.flag = flag

    def _path(self, path):
        caller = fusepy.fuse_get_context()[2]
        while os.path.exists(self.flag):
            if _being_killed(caller):
                raise FuseOSError(errno.EINTR)
            time.sleep(0.02)
        return os.path.join(self.root, path.lstrip('/'))

    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, path, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in (
            'st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink', 'st_size',
            'st_uid')}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def link(self, target, name):
        os.link(self._path(name), self._path(target))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def truncate(self, path, length, fh=None):
        with open(self._path(path), 'r+b') as f:
            f.truncate(length)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        self._path(path)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._path(path)
        # The kernel hands appends over with the offset of the file's end as it knows it.
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        self._path(path)

    def fsync(self, path, datasync, fh):
        self._path(path)
        os.fsync(fh)

    def fsyncdir(self, path, datasync, fh):
        self._path(path)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in (
            'f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files',
            'f_flag', 'f_frsize', 'f_namemax')}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, mountpoint, flag = sys.argv[1:]
    FUSE(BlockingShare(os.path.abspath(root), os.path.abspath(flag)), mountpoint,
         foreground=True, nothreads=False, allow_other=True, default_permissions=True)


if __name__ == '__main__':
    main()
