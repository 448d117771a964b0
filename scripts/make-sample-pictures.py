#!/usr/bin/env python3
"""Writes the sample printer's pictures and icons into its resource libraries.

    scripts/make-sample-pictures.py [--check]

Each picture is made here from a few lines of code, so that the libraries
can be rebuilt and reviewed: the picture library "qvs_bmp.dll" gets the
image-settings preview's 8-bit sample (its palette laid out by element:
entries 0 and 1 black and white, 2-97 the photograph, 98-113 the text,
114-127 the graphics) and labelled placeholders of the lightness bars; the
layout library "qvs_lay.dll" gets labelled placeholder icons (the icon of
marked values and the iconic lists' default icons).  Only the entries made
here are replaced; every other entry and the rest of each file stay as they
are.  With --check nothing is written and the exit status tells whether the
files hold what would be written.
"""

import base64
import json
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "samples", "qv-sample")

RT_BITMAP, RT_ICON, RT_GROUP_ICON = 2, 3, 14

# A 3 x 5 font of the digits, one string of 15 pixels per digit, row by row.
DIGITS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111",
}


def draw_label(pixels, width, height, text, x, y, scale, colour):
    """Draws the digits of `text` into a top-down list of rows of colours."""
    for n, ch in enumerate(text):
        glyph = DIGITS[ch]
        for gy in range(5):
            for gx in range(3):
                if glyph[gy * 3 + gx] != "1":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px = x + (n * 4 + gx) * scale + sx
                        py = y + gy * scale + sy
                        if 0 <= px < width and 0 <= py < height:
                            pixels[py][px] = colour


def label_size(text, scale):
    return (len(text) * 4 - 1) * scale, 5 * scale


def dib8(width, height, palette, rows):
    """A packed 8-bit DIB (bottom up) of 256 colours: `rows` are top down."""
    stride = (width + 3) // 4 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, stride * height, 3780, 3780, 256, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    data = b"".join(bytes(row) + bytes(stride - width) for row in reversed(rows))
    return header + table + data


def dib24(width, height, rows):
    """A packed 24-bit DIB (bottom up): `rows` are top down, of (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 3780, 3780, 0, 0)
    data = b""
    for row in reversed(rows):
        line = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in row)
        data += line + bytes(stride - len(line))
    return header + data


def icon(size, rows):
    """A 32-bit icon image (its mask all opaque): `rows` are top down."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(struct.pack("<BBBB", b, g, r, 255) for row in reversed(rows) for (r, g, b) in row)
    mask = bytes(((size + 31) // 32 * 4) * size)
    return header + pixels + mask


def icon_group(size, image_bytes, icon_id):
    return struct.pack("<HHHBBBBHHIH", 0, 1, 1, size, size, 0, 0, 1, 32, image_bytes, icon_id)


def preview_sample():
    """The 200 x 150 image-settings sample: a landscape photograph on the
    left, lines of text on the right, coloured graphics below them."""
    width, height = 200, 150
    palette = [(0, 0, 0), (255, 255, 255)]
    # 2-97: the photograph, 48 sky blues then 48 greens and browns of the land.
    for i in range(48):
        t = i / 47
        palette.append((int(90 + 120 * t), int(150 + 80 * t), int(230 - 20 * t)))
    for i in range(48):
        t = i / 47
        palette.append((int(40 + 130 * t), int(120 + 40 * t), int(30 + 30 * t)))
    # 98-113: the text, dark blue to red.
    for i in range(16):
        t = i / 15
        palette.append((int(20 + 180 * t), int(30 * (1 - t)), int(120 * (1 - t) + 20)))
    # 114-127: the graphics, saturated colours.
    for i in range(14):
        h = i / 14
        r = int(127 + 127 * math.cos(2 * math.pi * h))
        g = int(127 + 127 * math.cos(2 * math.pi * (h - 1 / 3)))
        b = int(127 + 127 * math.cos(2 * math.pi * (h - 2 / 3)))
        palette.append((r, g, b))
    # 128-255 are not used by the picture: a grey ramp.
    while len(palette) < 256:
        v = (len(palette) - 128) * 2
        palette.append((v, v, v))
    rows = [[1] * width for _ in range(height)]
    # The photograph: 110 x 110 at (6, 20), sky above a hilly horizon.
    for y in range(110):
        for x in range(110):
            horizon = 60 + int(10 * math.sin(x / 14.0))
            if y < horizon:
                shade = min(47, y * 48 // horizon)
                index = 2 + shade
            else:
                shade = min(47, (y - horizon) * 48 // max(1, 110 - horizon))
                index = 50 + (47 - shade)
            rows[20 + y][6 + x] = index
    for x in range(4, 118):
        rows[18][x] = rows[131][x] = 0
    for y in range(18, 132):
        rows[y][4] = rows[y][117] = 0
    # The text: six lines of "words" at the right, each line another colour.
    for line in range(6):
        y0 = 22 + line * 10
        x = 124
        word = 0
        while x < 194:
            length = 6 + (line * 7 + word * 5) % 12
            for xx in range(x, min(x + length, 194)):
                for yy in range(y0, y0 + 5):
                    rows[yy][xx] = 98 + (line * 3) % 16
            x += length + 4
            word += 1
    # The graphics: a bar chart and a pie below the text.
    for bar in range(5):
        top = 140 - (12 + bar * 7)
        for xx in range(124 + bar * 9, 124 + bar * 9 + 7):
            for yy in range(top, 140):
                rows[yy][xx] = 114 + bar * 2
    cx, cy, radius = 180, 118, 14
    for yy in range(cy - radius, cy + radius + 1):
        for xx in range(cx - radius, cx + radius + 1):
            dx, dy = xx - cx, yy - cy
            if dx * dx + dy * dy <= radius * radius:
                angle = (math.atan2(dy, dx) + math.pi) / (2 * math.pi)
                rows[yy][xx] = 114 + int(angle * 4) * 3 + 1
    for xx in range(122, 196):
        rows[140][xx] = 0
    return dib8(width, height, palette, rows)


def lightness_bar(id_text, width=100, height=8):
    """A grey ramp from black to white with its id at its middle."""
    rows = [[(int(255 * x / (width - 1)),) * 3 for x in range(width)] for _ in range(height)]
    w, h = label_size(id_text, 1)
    grid = [[None] * width for _ in range(height)]
    draw_label(grid, width, height, id_text, (width - w) // 2, (height - h) // 2, 1, (200, 0, 0))
    for y in range(height):
        for x in range(width):
            if grid[y][x]:
                rows[y][x] = grid[y][x]
    return dib24(width, height, rows)


def placeholder_icon(id_text, size, colour):
    """A square of `colour` with a dark frame and, where it fits, its id."""
    rows = [[colour] * size for _ in range(size)]
    for i in range(size):
        for (x, y) in ((i, 0), (i, size - 1), (0, i), (size - 1, i)):
            rows[y][x] = (40, 40, 40)
    w, h = label_size(id_text, 1)
    if w <= size - 2:
        draw_label(rows, size, size, id_text, (size - w) // 2, (size - h) // 2, 1, (255, 255, 255))
    return rows


# What each library gets: (type, id, bytes).
def picture_entries():
    entries = [(RT_BITMAP, 59100, preview_sample())]
    for bar_id in (59101, 59102, 59103):
        entries.append((RT_BITMAP, bar_id, lightness_bar(str(bar_id))))
    return entries


def icon_entries():
    entries = []
    for group_id, size, colour in ((28709, 16, (32, 64, 192)), (22142, 36, (0, 140, 120)), (28242, 32, (150, 60, 160))):
        image = icon(size, placeholder_icon(str(group_id), size, colour))
        entries.append((RT_ICON, group_id, image))
        entries.append((RT_GROUP_ICON, group_id, icon_group(size, len(image), group_id)))
    return entries


TYPE_NAMES = {RT_BITMAP: "RT_BITMAP", RT_ICON: "RT_ICON", RT_GROUP_ICON: "RT_GROUP_ICON"}


def entry_line(kind, rid, data):
    return json.dumps({"type": TYPE_NAMES[kind], "id": rid, "base64": base64.b64encode(data).decode("ascii")})


def updated(text, entries):
    """The library's text with `entries` in its "resources" list, which is
    kept last in the file with one entry per line (entries of the same type
    and id replaced); the rest of the text stays as it is."""
    lines = [entry_line(*e) for e in entries]
    made = {(TYPE_NAMES[k], i) for (k, i, _) in entries}
    if not text:
        text = '{\n  "format": "qv-resources",\n  "version": 1\n}\n'
    marker = '\n  "resources": [\n'
    at = text.find(marker)
    if at < 0:
        if not text.endswith("\n}\n"):
            raise SystemExit("the library does not end in its closing brace")
        head, kept = text[: -len("\n}\n")] + ",", []
    else:
        head = text[:at]
        close = text.index("\n  ]\n}", at)
        kept = []
        for line in text[at + len(marker):close].split("\n"):
            line = line.strip().rstrip(",")
            if line and (json.loads(line).get("type"), json.loads(line).get("id")) not in made:
                kept.append(line)
    return head + marker + ",\n".join("    " + line for line in kept + lines) + "\n  ]\n}\n"


def main():
    check = "--check" in sys.argv[1:]
    stale = False
    for name, entries in (("qvs_bmp.dll", picture_entries()), ("qvs_lay.dll", icon_entries())):
        path = os.path.join(SAMPLE, name)
        text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        new = updated(text, entries)
        if json.loads(new) == (json.loads(text) if text else None):
            continue
        stale = True
        if not check:
            with open(path, "w", encoding="utf-8") as out:
                out.write(new)
            print("wrote", path)
    if check and stale:
        print("the sample's libraries differ from what scripts/make-sample-pictures.py makes")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
