#!/usr/bin/python3
# A FUSE volume that passes a folder through (the tests' libfuse 2 passthrough) and stalls, as a
# network volume whose server pauses: every look at an entry of the name given (getattr, which a
# lookup asks too) sleeps that many seconds, and first touches the marker file, which tells the
# benchmark that the stall has begun. Nothing is cached by the kernel, so each look reaches it.
#
# Usage: stalling_volume.py PASSTHROUGH_DIR BACKING MOUNTPOINT NAME SECONDS MARKER

import os
import sys
import time

sys.path.insert(0, sys.argv[1])
from fuse2_passthrough import Passthrough  # noqa: E402
from fusepy import FUSE  # noqa: E402


class Stalling(Passthrough):
    def __init__(self, root, name, seconds, marker):
        super().__init__(root)
        self.name = name
        self.seconds = seconds
        self.marker = marker

    def getattr(self, path, fh=None):
        if os.path.basename(path) == self.name:
            with open(self.marker, 'a'):
                pass
            time.sleep(self.seconds)
        return super().getattr(path, fh)


if __name__ == '__main__':
    if len(sys.argv) != 7:
        sys.exit('usage: stalling_volume.py PASSTHROUGH_DIR BACKING MOUNTPOINT NAME SECONDS MARKER')
    FUSE(Stalling(sys.argv[2], sys.argv[4], float(sys.argv[5]), sys.argv[6]), sys.argv[3], foreground=False,
         allow_other=True, fsname='stalling', subtype='stalling', attr_timeout=0, entry_timeout=0)
