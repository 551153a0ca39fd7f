#!/usr/bin/env python3
"""Converts a window picture from xwd (24/32-bit TrueColor ZPixmap) to PNG.

Usage: xwd-to-png.py IN.xwd OUT.png
       xwd-to-png.py --pixel IN.xwd X Y   (prints the pixel's red, green and blue)
Exits 3 without writing when the picture is a plain fill (the window is not painted yet), 1 when it cannot
be read.
"""
import os
import struct
import sys
import zlib


def pixel(source, px, py):
    data = open(source, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    if bits_per_pixel not in (24, 32) or not (0 <= px < width and 0 <= py < height):
        return 1
    step = bits_per_pixel // 8
    at = header_size + 12 * fields[19] + py * bytes_per_line + px * step
    chunk = data[at:at + step] + (b"\0" if step == 3 else b"")
    value = struct.unpack(("<" if byte_order == 0 else ">") + "I", chunk)[0]
    print(*[(value & mask) >> ((mask & -mask).bit_length() - 1) for mask in (red_mask, green_mask, blue_mask)])
    return 0


def convert(source, target):
    data = open(source, "rb").read()
    if len(data) < 100:
        return 1
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32) or width == 0 or height == 0:
        return 1
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        return 1
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def channel(pixel, mask):
        shift = (mask & -mask).bit_length() - 1
        return (pixel & mask) >> shift

    rows = []
    colours = set()
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        out = bytearray(b"\0")
        for x in range(0, width * step, step):
            chunk = line[x:x + step] + (b"\0" if step == 3 else b"")
            pixel = struct.unpack(order + "I", chunk)[0]
            rgb = (channel(pixel, red_mask), channel(pixel, green_mask), channel(pixel, blue_mask))
            out += bytes(rgb)
            if len(colours) < 17:
                colours.add(rgb)
        rows.append(bytes(out))
    if len(colours) <= 16:
        return 3

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    with open(target + ".part", "wb") as out:
        out.write(png)
    os.replace(target + ".part", target)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--pixel":
        sys.exit(pixel(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(convert(sys.argv[1], sys.argv[2]))
