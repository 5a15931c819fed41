#!/usr/bin/env python3
"""Make docs/window-palette.png: the window with the glyph palette beside the Atari screen.

Runs the built glyphex in a window on a private X server (Xvfb), draws a little with the keys
and the mouse through xdotool, shows the palette (Alt-F11), selects a block, points at a glyph,
and writes a screenshot of the window at the scale of one (1024x528) as an indexed PNG.

    python3 tools/window_palette_png.py [build/glyphex] [docs/window-palette.png]
"""
import ctypes
import ctypes.util
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The window at a whole factor of one: 704 + 320 units wide with the panel, 528 tall.
SCREEN_W, SCREEN_H = 1100, 620
PICTURE_X, PICTURE_Y = 32, 24  # the Atari screen's picture inside the window, at factor one
CELL_W, CELL_H = 16, 19.2  # a cell of 8x8 pixels in window pixels
PANEL_X = 704


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    sys.exit("no free X display number")


def wait(check, seconds, what):
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        result = check()
        if result:
            return result
        time.sleep(0.05)
    sys.exit("window_palette_png: no " + what)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def screenshot(display_name, window, w, h):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display_name.encode())
    if not d:
        return None
    img = x11.XGetImage(d, window, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not img:
        x11.XCloseDisplay(d)
        return None
    im = img.contents
    if im.bits_per_pixel != 32:
        sys.exit("window_palette_png: the server's pixels are not 32 bits")
    rows = []
    for y in range(h):
        line = ctypes.string_at(ctypes.addressof(im.data.contents) + y * im.bytes_per_line, w * 4)
        rows.append([(line[4 * x + 2] << 16) | (line[4 * x + 1] << 8) | line[4 * x]
                     for x in range(w)])
    x11.XCloseDisplay(d)
    return rows


def write_png(path, rows):
    colours = sorted({p for row in rows for p in row})
    if len(colours) > 256:
        sys.exit("window_palette_png: more than 256 colours")
    index = {c: i for i, c in enumerate(colours)}
    raw = b"".join(b"\0" + bytes(index[p] for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    h, w = len(rows), len(rows[0])
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(struct.pack(">I", c)[1:] for c in colours))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    glyphex = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/glyphex")
    out = sys.argv[2] if len(sys.argv) > 2 else "docs/window-palette.png"
    n = free_display()
    name = ":%d" % n
    xvfb = subprocess.Popen(["Xvfb", name, "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                             "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
    program = None
    try:
        wait(lambda: os.path.exists("/tmp/.X11-unix/X%d" % n), 20, "X server")
        env = dict(os.environ, DISPLAY=name, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        folder = tempfile.mkdtemp(prefix="glyphex-palette-")
        program = subprocess.Popen([glyphex, "--frontend", "sdl"], cwd=folder, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

        def xdotool(*args):
            return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True,
                                  text=True).stdout.strip()

        window = wait(lambda: xdotool("search", "--onlyvisible", "--name", "^GLYPHEX$"), 30,
                      "window")
        window = window.split()[0]
        xdotool("windowfocus", window)

        def cell(col, row):
            return (str(int(PICTURE_X + (col + 0.5) * CELL_W)),
                    str(int(PICTURE_Y + (row + 0.5) * CELL_H)))

        def glyph(code):
            x = PANEL_X + 2 * (8 + code % 16 * 9 + 4)
            y = int((7 + code // 16 * 9 + 4) * 2.4)
            return str(x), str(y)

        xdotool("key", "--delay", "60", "a", "F10")
        # A framed title drawn with the Atari's graphics keys, then a row of glyphs picked from
        # the palette with the mouse.
        xdotool("key", "--delay", "60", *(["Down"] * 2 + ["Right"] * 3), "ctrl+q",
                *(["ctrl+r"] * 15), "ctrl+e", "Return", *(["Right"] * 3), "bar")
        xdotool("type", "--delay", "60", " GLYPH PALETTE ")
        xdotool("key", "--delay", "60", "bar", "Return", *(["Right"] * 3), "ctrl+z",
                *(["ctrl+r"] * 15), "ctrl+c")
        xdotool("key", "--delay", "60", "alt+F11")
        wait(lambda: "WIDTH=1024" in xdotool("getwindowgeometry", "--shell", window), 20,
             "panel")
        xdotool("mousemove", "--window", window, *cell(4, 8), "click", "1")
        for code in (0x00, 0x10, 0x60, 0x7B, 0x14, 0x94, 0x80 | 0x3F, 0x55, 0x56, 0x49):
            xdotool("mousemove", "--window", window, *glyph(code), "click", "1")
        xdotool("mousemove", "--window", window, *cell(3, 2), "mousedown", "1", "mousemove",
                "--window", window, *cell(19, 4), "mouseup", "1")
        xdotool("mousemove", "--window", window, *glyph(0x54))

        last = [None]

        def settled():
            rows = screenshot(name, int(window), 1024, 528)
            same = rows is not None and rows == last[0]
            last[0] = rows
            return rows if same else None

        write_png(out, wait(settled, 20, "steady picture"))
        print("wrote", out)
    finally:
        if program:
            program.kill()
            program.wait()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
