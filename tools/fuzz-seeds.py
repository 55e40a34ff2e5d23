#!/usr/bin/env python3
"""Writes the generated seed files of the fuzzers (fuzz/seeds/): small valid inputs of each
format, so that the fuzzers start from files the readers accept. Run from the repository root."""
import struct
import zlib
from pathlib import Path

SEEDS = Path("fuzz/seeds")


def write(rel, data):
    p = SEEDS / rel
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_bytes(data if isinstance(data, bytes) else data.encode())


def prefs():
    write("prefs/valid.json", '{\n  "ints": {"CurrentLevel": 3, "MusicMuted": 0, "VibrationEnabled": 1},\n'
          '  "strings": {"Money": "120"}\n}\n')
    write("prefs/mixed.json", '{"ints": {"CurrentLevel": 2, "Bad": "x", "Big": 4294967296},'
          ' "strings": {"Money": 5, "Name": "a"}, "extra": [1e400]}')


def credentials():
    # Made-up values of the right forms; no real credentials.
    write("credentials/valid.json", '{"DevKey": "abcdefghijklmnopqrstuv", "IosAppId": "",'
          ' "StatsKey": "01234567-89ab-cdef-0123-456789abcdef", "StatsSecret": "0123456789abcdef0123456789ABCDEF"}\n')
    write("credentials/wrong.json", '{"DevKey": 1, "StatsKey": "XYZ", "Other": "v"}')


def wav(bits, channels, rate, frames):
    width = bits // 8
    data = bytes((i * 37) & 0xFF for i in range(frames * channels * width))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * width, channels * width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sound():
    write("sound/mono8.wav", wav(8, 1, 22050, 64))
    write("sound/stereo16.wav", wav(16, 2, 44100, 32))


def mesh():
    write("mesh/cube.obj", """o cube
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
vt 0 0
vt 1 0
vt 1 1
vn 0 0 -1
vn 0 0 1
usemtl wood
f 1/1/1 3/3/1 2/2/1
f 1/1/1 4/3/1 3/2/1
usemtl steel
f 5/1/2 6/2/2 7/3/2 8/1/2
f 1 2 6
f -1 -2 -3
""")


def png(width, height, colour_type, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def image():
    write("image/rgba2x2.png", png(2, 2, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128])] * 2))
    write("image/grey3x1.png", png(3, 1, 0, [bytes([0, 128, 255])]))


def ttf(glyphs, cmap_format=4, loca_long=False):
    """A small TrueType font: `glyphs` is a list of glyph records (bytes), glyph i+1 maps to
    'A' + i (glyph 0 is .notdef, empty)."""
    glyf = b""
    offsets = [0]
    for g in [b""] + glyphs:
        glyf += g + b"\x00" * (len(g) % 2)
        offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I" if loca_long else ">H", o if loca_long else o // 2) for o in offsets)
    count = len(glyphs) + 1
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       0, -200, 1000, 800, 0, 8, 2, 1 if loca_long else 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0,
                       0, 0, 0, 0, 0, count)
    hmtx = b"".join(struct.pack(">Hh", 600, 0) for _ in range(count))
    maxp = struct.pack(">IH", 0x00005000, count)
    first = ord("A")
    if cmap_format == 4:
        last = first + len(glyphs) - 1
        seg = struct.pack(">HH", last, 0xFFFF) + b"\x00\x00" + struct.pack(">HH", first, 0xFFFF) + \
            struct.pack(">hh", 1 - first, 1) + struct.pack(">HH", 0, 0)
        sub = struct.pack(">HHHHHHH", 4, 16 + len(seg), 0, 4, 4, 1, 0) + seg
    else:
        sub = struct.pack(">HHIII", 12, 0, 28, 0, 1) + struct.pack(">III", first, first + len(glyphs) - 1, 1)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"loca": loca,
              b"maxp": maxp}
    out = struct.pack(">IHHHH", 0x00010000, len(tables), 64, 2, 0)
    offset = 12 + 16 * len(tables)
    blobs = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += tag + struct.pack(">III", 0, offset + len(blobs), len(data))
        blobs += data + b"\x00" * ((4 - len(data) % 4) % 4)
    return out + blobs


def square(x0, y0, x1, y1, off_curve=False):
    # One contour of four points, all on the curve (or every other one off it).
    pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    flags = bytes([1, 0 if off_curve else 1, 1, 0 if off_curve else 1])
    xs = ys = b""
    px = py = 0
    for x, y in pts:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    return struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">HH", 3, 0) + flags + xs + ys


def compound(parts, box):
    out = struct.pack(">hhhhh", -1, *box)
    for i, (glyph, dx, dy) in enumerate(parts):
        more = 0x20 if i + 1 < len(parts) else 0
        out += struct.pack(">HHhh", 0x0001 | 0x0002 | more, glyph, dx, dy)
    return out


def font():
    a = square(50, 0, 550, 700)
    b = square(100, -100, 500, 600, off_curve=True)
    write("font/two-glyphs.ttf", ttf([a, b]))
    write("font/compound.ttf", ttf([a, compound([(1, 0, 0), (1, 20, 10)], (50, 0, 570, 710))]))
    write("font/format12-long.ttf", ttf([a, b], cmap_format=12, loca_long=True))


if __name__ == "__main__":
    prefs()
    credentials()
    sound()
    mesh()
    image()
    font()
