#!/usr/bin/env python3
"""Writes the seed corpus of the dialog-template fuzz target: one template in
each binary form (DLGTEMPLATEEX and the classic DLGTEMPLATE), with a font,
an ordinal title, a named class and creation data."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "dialog_template")


def text(s):
    return s.encode("utf-16-le") + b"\0\0"


def ordinal(n):
    return struct.pack("<HH", 0xFFFF, n)


def align(b):
    return b + b"\0" * (-len(b) % 4)


def extended():
    b = struct.pack("<HHIIIHhhhh", 1, 0xFFFF, 0, 0, 0x80C800C0, 2, 0, 0, 200, 100)
    b += b"\0\0" + b"\0\0" + text("Options")
    b += struct.pack("<HHBB", 9, 400, 0, 1) + text("Segoe UI")
    b = align(b)
    b += struct.pack("<IIIhhhhI", 0, 0x200, 0x50010080, 10, 10, 100, 14, 1001) + ordinal(0x81) + text("") + struct.pack("<H", 0)
    b = align(b)
    b += struct.pack("<IIIhhhhI", 0, 0, 0x50000003, 10, 30, 20, 20, 3045) + ordinal(0x82) + ordinal(28709)
    b += struct.pack("<H", 3) + b"\1\2\3"
    return b


def classic():
    b = struct.pack("<IIHhhhh", 0x80C80040, 0, 1, 0, 0, 120, 60)
    b += b"\0\0" + b"\0\0" + text("Paper") + struct.pack("<H", 8) + text("MS Shell Dlg")
    b = align(b)
    b += struct.pack("<IIhhhhH", 0x50010000, 0, 5, 5, 80, 12, 2000) + text("SysTreeView32") + text("tree")
    b += struct.pack("<H", 4) + b"\7\7"
    return b


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in (("extended.dlg", extended()), ("classic.dlg", classic())):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
