#!/usr/bin/python3
"""Drives the real program's windows in a private X server without a window manager.

  xdrive.py windows TITLE        one line "ID WIDTH HEIGHT" per viewable top-level window
                                 whose name is TITLE
  xdrive.py click ID X Y         a real pointer click (XTEST) at X, Y inside the window
  xdrive.py close ID             asks the window to close, as a close box does
                                 (WM_DELETE_WINDOW)
  xdrive.py shot FILE.png        saves the whole screen as a PNG
"""
import struct
import sys
import time
import zlib

from Xlib import X, Xatom, display, protocol
from Xlib.ext import xtest


def window_name(win):
    for atom in ("_NET_WM_NAME", "WM_NAME"):
        prop = win.get_full_property(d.intern_atom(atom), X.AnyPropertyType)
        if prop is not None and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
    return None


def top_levels():
    for win in d.screen().root.query_tree().children:
        try:
            if win.get_attributes().map_state == X.IsViewable:
                yield win
        except Exception:
            continue


def cmd_windows(title):
    for win in top_levels():
        if window_name(win) == title:
            g = win.get_geometry()
            print(win.id, g.width, g.height)


def cmd_click(wid, x, y):
    win = d.create_resource_object("window", int(wid))
    pos = d.screen().root.translate_coords(win, int(x), int(y))
    xtest.fake_input(d, X.MotionNotify, x=pos.x, y=pos.y)
    d.sync()
    time.sleep(0.1)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def cmd_close(wid):
    win = d.create_resource_object("window", int(wid))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    d.sync()


def cmd_shot(path):
    root = d.screen().root
    g = root.get_geometry()
    image = root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data if isinstance(image.data, bytes) else image.data.encode("latin-1")
    rows = []
    for y in range(g.height):
        line = data[y * g.width * 4:(y + 1) * g.width * 4]
        rgb = bytearray(g.width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", g.width, g.height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    d = display.Display()
    command, args = sys.argv[1], sys.argv[2:]
    {"windows": cmd_windows, "click": cmd_click, "close": cmd_close, "shot": cmd_shot}[command](*args)
