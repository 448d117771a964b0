#!/usr/bin/env python3
"""Checks a downloaded TrueType font header against the font it came from.

Usage: font_header_check.py HEADER FONT TAGS

HEADER is the font header as the printer receives it (the ReadFontHeader
data joined), FONT the TrueType file, TAGS the comma-separated tags the
directory must list in order ("gdir" included).  The sfnt inside the "GT"
segment is rebuilt with fontTools; every table must be the font's own bytes,
its checksum the sum of its big-endian words zero-padded to four bytes, and
the directory must end with one all-zero entry per listed table the font
lacks.  Prints "characters=N zero=K tables=a,b,...".
"""
import io
import struct
import sys

from fontTools.ttLib import TTFont


def fail(text):
    print(text)
    sys.exit(1)


def words_sum(data):
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def main():
    header = open(sys.argv[1], "rb").read()
    original = TTFont(sys.argv[2])
    wanted = sys.argv[3].split(",")
    fmt, orientation, symbol_set, technology, variety, characters = struct.unpack(">BBHBBH", header[:8])
    if (fmt, orientation, symbol_set, technology, variety) != (0, 0, 590, 1, 0):
        fail("bad format header %r" % (header[:8],))
    if header[8:10] != b"GT":
        fail("no GT segment")
    (length,) = struct.unpack(">I", header[10:14])
    sfnt = header[14:14 + length]
    if header[14 + length:] != b"\xff\xff\0\0\0\0":
        fail("no null segment right after the GT segment")
    count, search, selector, shift = struct.unpack(">HHHH", sfnt[4:12])
    if count != len(wanted):
        fail("numTables %d, wanted %d" % (count, len(wanted)))
    power = 1
    while power * 2 <= count:
        power *= 2
    if (search, selector, shift) != (16 * power, power.bit_length() - 1, 16 * count - 16 * power):
        fail("search fields %d %d %d" % (search, selector, shift))
    present = [t for t in wanted if t == "gdir" or t in original.reader]
    next_offset = 12 + 16 * count
    zero = 0
    listed = []
    for i in range(count):
        tag, checksum, offset, size = struct.unpack(">4sIII", sfnt[12 + 16 * i:28 + 16 * i])
        if tag == b"\0\0\0\0" and checksum == 0 and offset == 0 and size == 0:
            zero += 1
            continue
        if zero:
            fail("a table after an empty entry")
        name = tag.decode("latin-1")
        listed.append(name)
        if name == "gdir":
            if (checksum, offset, size) != (0, 0, 0):
                fail("gdir with data")
            continue
        data = sfnt[offset:offset + size]
        if data != original.reader[name]:
            fail("table %s differs from the font's" % name)
        if checksum != words_sum(data):
            fail("checksum of %s" % name)
        if offset != next_offset:
            fail("offset of %s is %d, wanted %d" % (name, offset, next_offset))
        next_offset += (size + 3) // 4 * 4
        if sfnt[offset + size:(offset + size + 3) // 4 * 4] != b"\0" * (-size % 4):
            fail("padding of %s" % name)
    if listed != present:
        fail("tables %s, wanted %s" % (listed, present))
    if zero != len(wanted) - len(present):
        fail("%d empty entries for %d missing tables" % (zero, len(wanted) - len(present)))
    if next_offset != len(sfnt):
        fail("the segment holds %d bytes past its tables" % (len(sfnt) - next_offset))
    # fontTools reads the rebuilt sfnt (the empty entries left out).
    kept = [sfnt[12 + 16 * i:28 + 16 * i] for i in range(count) if sfnt[12 + 16 * i:16 + 16 * i] != b"\0\0\0\0"]
    rebuilt = sfnt[:4] + struct.pack(">H", len(kept)) + sfnt[6:12] + b"".join(kept) + sfnt[12 + 16 * count:]
    # The offsets count from the start of the sfnt: shift them by the entries left out.
    delta = 16 * (count - len(kept))
    fixed = bytearray(rebuilt)
    for i in range(len(kept)):
        at = 12 + 16 * i + 8
        (offset,) = struct.unpack(">I", fixed[at:at + 4])
        if offset:
            struct.pack_into(">I", fixed, at, offset - delta)
    font = TTFont(io.BytesIO(bytes(fixed)))
    if font["head"].unitsPerEm != original["head"].unitsPerEm:
        fail("head differs")
    if font["maxp"].numGlyphs != original["maxp"].numGlyphs:
        fail("maxp differs")
    if "hhea" in listed and font["hhea"].numberOfHMetrics != original["hhea"].numberOfHMetrics:
        fail("hhea differs")
    print("characters=%d zero=%d tables=%s" % (characters, zero, ",".join(listed)))


main()
