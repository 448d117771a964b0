#!/usr/bin/env python3
"""Writes the seed corpus of the image decoder fuzz target: small BMP files
(24 and 8 bits), an icon file with a 32-bit DIB entry and one with a PNG
entry, and a PNG image."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "image_decode")


def info_header(w, h, bits, colors=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, 0, 3780, 3780, colors, 0)


def rows(w, h, bits, pixel):
    stride = ((w * bits + 31) // 32) * 4
    out = b""
    for y in range(h):
        row = b"".join(pixel(x, y) for x in range(w))
        out += row + b"\0" * (stride - len(row))
    return out


def bmp(w, h, bits, palette=b"", pixel=None):
    body = info_header(w, h, bits, len(palette) // 4) + palette + rows(w, h, bits, pixel)
    return struct.pack("<HIHHI", 0x4D42, 14 + len(body), 0, 0, 14 + 40 + len(palette)) + body


def png(w, h):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes([x * 40, y * 40, 200, 255 if x else 0]) for x in range(w)) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ico(entry, w, h, bits):
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, bits, len(entry), 22) + entry


def main():
    os.makedirs(HERE, exist_ok=True)
    files = {
        "bmp24.bmp": bmp(3, 2, 24, pixel=lambda x, y: bytes([x * 80, y * 120, 50])),
        "bmp8.bmp": bmp(4, 2, 8, palette=b"".join(bytes([i, 255 - i, i, 0]) for i in range(4)),
                        pixel=lambda x, y: bytes([(x + y) % 4])),
        "icon32.ico": ico(info_header(2, 4, 32) + rows(2, 2, 32, lambda x, y: bytes([0, 0, 255, 255 * x])) +
                          rows(2, 2, 1, lambda x, y: b""), 2, 2, 32),
        "iconpng.ico": ico(png(2, 2), 2, 2, 32),
        "image.png": png(3, 3),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
