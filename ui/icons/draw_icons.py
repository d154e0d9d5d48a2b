#!/usr/bin/env python3
"""Draws the window's small icons (24 x 24 PNG) from simple shapes; run it to remake them."""
import struct
import zlib

SIZE = 24


def png(pixels, path):
    rows = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def canvas():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def rect(px, x0, y0, x1, y1, color):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = color


def frame(px, x0, y0, x1, y1, color):
    rect(px, x0, y0, x1, y0 + 1, color)
    rect(px, x0, y1 - 1, x1, y1, color)
    rect(px, x0, y0, x0 + 1, y1, color)
    rect(px, x1 - 1, y0, x1, y1, color)


def disc(px, cx, cy, r, color):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = color


def arrow(px, y, x0, x1, color):
    rect(px, x0, y - 1, x1 - 4, y + 2, color)
    for i in range(5):
        rect(px, x1 - 5 + i, y - 4 + i, x1 - 4 + i, y + 5 - i, color)


BLUE, GREEN, RED, GREY, WHITE, YELLOW, DARK = (
    (31, 78, 121, 255), (46, 139, 87, 255), (200, 50, 50, 255), (120, 120, 120, 255),
    (255, 255, 255, 255), (230, 180, 40, 255), (40, 40, 40, 255))


def table(px, color):
    rect(px, 3, 4, 21, 20, WHITE)
    frame(px, 3, 4, 21, 20, color)
    rect(px, 3, 4, 21, 8, color)
    for y in (12, 16):
        rect(px, 3, y, 21, y + 1, color)
    rect(px, 11, 8, 12, 20, color)


icons = {}
p = canvas(); table(p, BLUE); disc(p, 17, 17, 5, GREEN); arrow(p, 17, 13, 22, WHITE); icons["logon"] = p
p = canvas(); table(p, GREY); disc(p, 17, 17, 5, RED); rect(p, 14, 16, 21, 18, WHITE); icons["logoff"] = p
p = canvas(); rect(p, 2, 3, 12, 21, (33, 115, 70, 255)); frame(p, 2, 3, 12, 21, DARK)
for y in (7, 11, 15):
    rect(p, 4, y, 10, y + 1, WHITE)
arrow(p, 12, 10, 20, BLUE); rect(p, 19, 5, 23, 19, BLUE); icons["import"] = p
p = canvas(); disc(p, 10, 10, 7, BLUE); disc(p, 10, 10, 5, WHITE)
for i in range(6):
    rect(p, 14 + i, 14 + i, 17 + i, 17 + i, DARK)
icons["query"] = p
p = canvas(); rect(p, 2, 6, 22, 20, YELLOW); rect(p, 2, 4, 10, 7, YELLOW); frame(p, 2, 6, 22, 20, (150, 110, 20, 255)); icons["session"] = p
p = canvas(); rect(p, 4, 3, 20, 21, WHITE); frame(p, 4, 3, 20, 21, DARK)
for y in (7, 11, 15):
    rect(p, 7, y, 9, y + 2, BLUE); rect(p, 11, y, 17, y + 1, DARK)
icons["tasks"] = p
p = canvas(); disc(p, 12, 12, 11, BLUE); disc(p, 12, 12, 7, WHITE); disc(p, 12, 12, 4, BLUE)
for i in range(6):
    rect(p, 14 + i, 14 + i, 18 + i, 17 + i, BLUE)
icons["quillmoor"] = p
for name, pixels in icons.items():
    png(pixels, name + ".png")
