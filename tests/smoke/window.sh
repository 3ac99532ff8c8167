#!/usr/bin/env bash
# Starts the real program in a private X server and checks that its first window
# (titled "Quendrel") appears. Usage: window.sh PROGRAM BUILD_DIR
set -u
program=$1
build=$2
. "$(dirname "$0")/x-session.sh"
in_x_server 1100x800 "$0" "$@"
scratch_root zvsmoke
private_world "$root"
# Converts a 24/32-bit ZPixmap XWD dump (what xwd writes for a TrueColor screen) to PNG with
# Python's standard library alone.
xwd_to_png() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height = h[0], h[4], h[5]
byte_order, bpp, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
if bpp not in (24, 32):
    sys.exit("unsupported pixel size %d" % bpp)
step = bpp // 8
red_first = h[14] == 0xFF0000
pixels = data[header_size + 12 * ncolors:]
rows = bytearray()
for y in range(height):
    line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
    if byte_order == 0:  # least significant byte first
        px = [line[x:x + 3] for x in range(0, width * step, step)]
    else:
        px = [line[x + step - 3:x + step][::-1] for x in range(0, width * step, step)]
    rows.append(0)
    for p in px:
        rows += bytes((p[2], p[1], p[0])) if red_first else bytes(p)
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}

start_program
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || stop "the program ended before its window appeared"
  if xwininfo -root -tree 2>/dev/null | grep -q '"Quendrel"'; then
    echo "window \"Quendrel\" appeared"
    # Lets the window finish painting, then keeps a picture of the screen for a person to look
    # at (build/smoke-window.png); the test does not judge it.
    sleep 1
    if command -v xwd >/dev/null 2>&1 && xwd -root -silent >"$root/screen.xwd" 2>/dev/null; then
      xwd_to_png "$root/screen.xwd" "$build/smoke-window.png" || echo "no screenshot: cannot convert"
    fi
    exit 0
  fi
  sleep 0.1
done
stop "no window titled \"Quendrel\" within 30 s"
