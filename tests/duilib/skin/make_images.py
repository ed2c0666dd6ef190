#!/usr/bin/env python3
"""Writes the solid-colour PNG images of the test skin (run after editing)."""
import os
import struct
import zlib

IMAGES = {
    "red.png": (16, 16, (0xFF, 0x00, 0x00, 0xFF)),
    "green.png": (16, 16, (0x00, 0xC0, 0x00, 0xFF)),
    "blue.png": (16, 16, (0x00, 0x00, 0xFF, 0xFF)),
    "yellow.png": (16, 16, (0xFF, 0xFF, 0x00, 0xFF)),
    "black_half.png": (8, 8, (0x00, 0x00, 0x00, 0x80)),
    "head.png": (32, 32, (0xFF, 0x00, 0xFF, 0xFF)),
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rgba):
    row = b"\x00" + bytes(rgba) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "img")
for name, (w, h, colour) in IMAGES.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(png(w, h, colour))
