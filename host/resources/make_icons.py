#!/usr/bin/env python3
"""Writes the game's icon and cursor files: small pictures drawn from code, so that no binary
has to be kept in the repository."""
import struct
import sys


def dib(size, pixel, and_mask):
    """A 32-bit bottom-up DIB with its AND mask, as icon and cursor files hold them."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''.join(b''.join(pixel(x, size - 1 - y) for x in range(size)) for y in range(size))
    mask_row = (size + 31) // 32 * 4
    mask = b''.join(and_mask(size - 1 - y) + b'\0' * (mask_row - len(and_mask(size - 1 - y))) for y in range(size))
    return header + rows + mask


def icon_pixel(size):
    def pixel(x, y):
        # A dark blue square with a gold diamond: readable at 16 and 32 pixels.
        cx = cy = (size - 1) / 2
        if abs(x - cx) + abs(y - cy) <= size * 0.38:
            return bytes((0x30, 0xB8, 0xF0, 0xFF))
        return bytes((0x60, 0x28, 0x18, 0xFF))
    return pixel


def write_icon(path):
    images = []
    for size in (16, 32):
        images.append((size, dib(size, icon_pixel(size), lambda y, s=size: b'\0' * (s // 8))))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


def write_cursor(path):
    size = 32

    def inside(x, y):
        # An arrow pointing to the top-left corner, its hot spot at (0, 0).
        return y < 20 and x <= y // 2 + (y // 3 if y < 14 else 0) and x <= y

    def pixel(x, y):
        return bytes((0xF0, 0xF0, 0xF0, 0xFF)) if inside(x, y) else bytes((0, 0, 0, 0))

    def mask(y):
        bits = bytearray(size // 8)
        for x in range(size):
            if not inside(x, y):
                bits[x // 8] |= 0x80 >> (x % 8)
        return bytes(bits)

    data = dib(size, pixel, mask)
    out = struct.pack('<HHH', 0, 2, 1)
    out += struct.pack('<BBBBHHII', size, size, 0, 0, 0, 0, len(data), 6 + 16)
    with open(path, 'wb') as f:
        f.write(out + data)


if __name__ == '__main__':
    write_icon(sys.argv[1])
    write_cursor(sys.argv[2])
