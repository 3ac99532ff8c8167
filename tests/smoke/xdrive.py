#!/usr/bin/python3
"""Drives the real program's windows in a private X server without a window manager.

  xdrive.py windows TITLE        one line "ID WIDTH HEIGHT" per viewable top-level window
                                 whose name is TITLE
  xdrive.py click ID X Y [B]     a real pointer click (XTEST) at X, Y inside the window, of
                                 button B (1, the left one, when not given; 3 is the right)
  xdrive.py close ID             asks the window to close, as a close box does
                                 (WM_DELETE_WINDOW)
  xdrive.py shot FILE.png        saves the whole screen as a PNG
  xdrive.py place ID             "X Y WIDTH HEIGHT": where the window stands on the screen, and
                                 its size
  xdrive.py move ID X Y W H      moves and resizes the window, as a window manager does for
                                 the user's drag
  xdrive.py input ID STEP...     real input events (XTEST), one STEP after the other:
                                   +NAME / -NAME  presses / releases the key of an X keysym
                                                  name (s, r, Control_L, Return, Up)
                                   NAME           presses and releases it
                                   =TEXT          types TEXT, Shift where a character needs it
                                   @X,Y[,B]       clicks button B (1 when not given, 3 is the
                                                  right one) at X, Y inside the window ID
                                   ~S             waits S seconds
                                 The keyboard's autorepeat is switched off first, so a key held
                                 over the following steps sends no more presses.
"""
import struct
import sys
import time
import zlib

from Xlib import X, XK, display, protocol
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


def cmd_click(wid, x, y, button="1"):
    win = d.create_resource_object("window", int(wid))
    pos = d.screen().root.translate_coords(win, int(x), int(y))
    xtest.fake_input(d, X.MotionNotify, x=pos.x, y=pos.y)
    d.sync()
    time.sleep(0.1)
    xtest.fake_input(d, X.ButtonPress, int(button))
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonRelease, int(button))
    d.sync()


def cmd_close(wid):
    win = d.create_resource_object("window", int(wid))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    d.sync()


def cmd_place(wid):
    win = d.create_resource_object("window", int(wid))
    g = win.get_geometry()
    pos = d.screen().root.translate_coords(win, 0, 0)
    print(pos.x, pos.y, g.width, g.height)


def cmd_move(wid, x, y, width, height):
    win = d.create_resource_object("window", int(wid))
    win.configure(x=int(x), y=int(y), width=int(width), height=int(height))
    d.sync()


def keycode(name):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    if not code:
        sys.exit("no key for the keysym %r" % name)
    return code


def send_key(kind, code):
    xtest.fake_input(d, kind, code)
    d.sync()
    time.sleep(0.01)


def type_text(text):
    shift = keycode("Shift_L")
    for char in text:
        name = {" ": "space", '"': "quotedbl", "/": "slash", ".": "period", "_": "underscore",
                "-": "minus"}.get(char, char)
        code = keycode(name)
        # The keysym stands in the shifted column of its key when the plain one holds another.
        shifted = d.keycode_to_keysym(code, 0) != XK.string_to_keysym(name)
        if shifted:
            send_key(X.KeyPress, shift)
        send_key(X.KeyPress, code)
        send_key(X.KeyRelease, code)
        if shifted:
            send_key(X.KeyRelease, shift)


def cmd_input(wid, *steps):
    d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
    d.sync()
    for step in steps:
        if step.startswith("~"):
            time.sleep(float(step[1:]))
        elif step.startswith("="):
            type_text(step[1:])
        elif step.startswith("@"):
            cmd_click(wid, *step[1:].split(","))
        elif step[0] in "+-" and len(step) > 1:
            send_key(X.KeyPress if step[0] == "+" else X.KeyRelease, keycode(step[1:]))
        else:
            send_key(X.KeyPress, keycode(step))
            send_key(X.KeyRelease, keycode(step))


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
    {"windows": cmd_windows, "click": cmd_click, "close": cmd_close, "shot": cmd_shot,
     "input": cmd_input, "place": cmd_place, "move": cmd_move}[command](*args)
