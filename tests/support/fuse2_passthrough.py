#!/usr/bin/python3
# A FUSE volume that passes a folder through, written on libfuse 2 (python3-fusepy), for the
# tests that act on such volumes: as sshfs and other libfuse 2 programs, it offers no rename that
# refuses a taken name (rename with flags answers EINVAL), and it numbers its nodes itself, so a
# second name of a file is given a node number of its own.
#
# With --fail-reads NAME=OFFSET (given once a file), it is also a volume whose reads fail, as a
# failing disk's do: every read of the file NAME (its path from the volume's top, as "/a.jpg")
# at byte OFFSET or past it answers EIO, and a read that begins before OFFSET gives the bytes up
# to it alone; the file opens, and its writes and other calls go through. Each read then reaches
# the volume as the program asked it (direct_io), not as the page cache would ask it.
#
# With --fail-listing NAME (given once a folder), the listing of the folder NAME answers EIO, as
# a damaged folder's does on a failing disk; the folder opens, and every other call goes through.
#
# Usage: fuse2_passthrough.py [--fail-reads NAME=OFFSET | --fail-listing NAME]... BACKING MOUNTPOINT
# It mounts, goes to the background once mounted, and ends when the volume is unmounted.

import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class Passthrough(Operations):
    # Times go to and from the volume in nanoseconds.
    use_ns = True

    def __init__(self, root, failing_reads=None, failing_listings=None):
        self.root = os.path.realpath(root)
        # The files whose reads fail, by their path on the volume, each with its first byte that
        # cannot be read.
        self.failing_reads = failing_reads or {}
        # The folders whose listings fail, by their path on the volume.
        self.failing_listings = failing_listings or set()

    def _at(self, path):
        return self.root + path

    def access(self, path, mode):
        if not os.access(self._at(path), mode, follow_symlinks=False):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        # fusepy gives a descriptor where the call came through an open file, else something
        # other than a number.
        st = os.fstat(fh) if isinstance(fh, int) else os.lstat(self._at(path))
        attributes = {key: getattr(st, key) for key in
                      ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_blocks', 'st_rdev')}
        attributes.update(st_atime=st.st_atime_ns, st_mtime=st.st_mtime_ns, st_ctime=st.st_ctime_ns)
        return attributes

    def readdir(self, path, fh):
        if path in self.failing_listings:
            raise FuseOSError(errno.EIO)
        return ['.', '..'] + os.listdir(self._at(path))

    def readlink(self, path):
        return os.readlink(self._at(path))

    def mknod(self, path, mode, dev):
        os.mknod(self._at(path), mode, dev)

    def mkdir(self, path, mode):
        os.mkdir(self._at(path), mode)

    def rmdir(self, path):
        os.rmdir(self._at(path))

    def unlink(self, path):
        os.unlink(self._at(path))

    def symlink(self, target, source):
        os.symlink(source, self._at(target))

    def link(self, target, source):
        os.link(self._at(source), self._at(target))

    def rename(self, old, new):
        os.rename(self._at(old), self._at(new))

    def chmod(self, path, mode):
        os.chmod(self._at(path), mode, follow_symlinks=False)

    def chown(self, path, uid, gid):
        os.chown(self._at(path), uid, gid, follow_symlinks=False)

    def truncate(self, path, length, fh=None):
        if isinstance(fh, int):
            os.ftruncate(fh, length)
        else:
            os.truncate(self._at(path), length)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self._at(path), follow_symlinks=False)
        else:
            os.utime(self._at(path), ns=times, follow_symlinks=False)

    def statfs(self, path):
        st = os.statvfs(self._at(path))
        return {key: getattr(st, key) for key in
                ('f_bsize', 'f_frsize', 'f_blocks', 'f_bfree', 'f_bavail', 'f_files', 'f_ffree', 'f_favail',
                 'f_flag', 'f_namemax')}

    def open(self, path, flags):
        return os.open(self._at(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._at(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        failing = self.failing_reads.get(path)
        if failing is not None:
            if offset >= failing:
                raise FuseOSError(errno.EIO)
            size = min(size, failing - offset)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        pass

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def getxattr(self, path, name, position=0):
        return os.getxattr(self._at(path), name, follow_symlinks=False)

    def listxattr(self, path):
        return os.listxattr(self._at(path), follow_symlinks=False)

    def setxattr(self, path, name, value, options, position=0):
        os.setxattr(self._at(path), name, value, options, follow_symlinks=False)

    def removexattr(self, path, name):
        os.removexattr(self._at(path), name, follow_symlinks=False)


def main(arguments):
    usage = 'usage: fuse2_passthrough.py [--fail-reads NAME=OFFSET | --fail-listing NAME]... BACKING MOUNTPOINT'
    failing_reads = {}
    failing_listings = set()
    while arguments[:1] in (['--fail-reads'], ['--fail-listing']):
        if len(arguments) < 2 or not arguments[1].startswith('/'):
            sys.exit(usage)
        if arguments[0] == '--fail-listing':
            failing_listings.add(arguments[1])
        else:
            name, _, offset = arguments[1].rpartition('=')
            if not name.startswith('/') or not offset.isdigit():
                sys.exit(usage)
            failing_reads[name] = int(offset)
        arguments = arguments[2:]
    if len(arguments) != 2:
        sys.exit(usage)
    options = dict(foreground=False, allow_other=True, fsname='passthrough', subtype='passthrough')
    if failing_reads:
        options['direct_io'] = True
    FUSE(Passthrough(arguments[0], failing_reads, failing_listings), arguments[1], **options)


if __name__ == '__main__':
    main(sys.argv[1:])
