"""Draws the page's icon, a square wave on the accent colour, as an SVG (the favicon) and
as the PNGs an installed page shows, from one list of shapes. Run by web/build:
python3 web/icon.py FOLDER"""

import struct
import sys
import zlib
from pathlib import Path

accent = (0xA8, 0x46, 0x1B)
corner = 0.2  # of the side
stroke = 0.08
# The wave's corners, in parts of the side.
wave = [(0.16, 0.64), (0.33, 0.64), (0.33, 0.36), (0.5, 0.36), (0.5, 0.64), (0.67, 0.64), (0.67, 0.36), (0.84, 0.36)]


def waveRects():
    """The wave as rectangles (left, top, right, bottom) that do not overlap: the level
    parts whole, the steps between them."""
    half = stroke / 2
    rects = []
    for (x0, y0), (x1, y1) in zip(wave, wave[1:]):
        if y0 == y1:
            rects.append((min(x0, x1) - half, y0 - half, max(x0, x1) + half, y0 + half))
        else:
            rects.append((x0 - half, min(y0, y1) + half, x0 + half, max(y0, y1) - half))
    return rects


def svg():
    rects = "".join(f'<rect x="{l:g}" y="{t:g}" width="{r - l:g}" height="{b - t:g}"/>'
                    for l, t, r, b in ((round(l * 100, 2), round(t * 100, 2), round(r * 100, 2), round(b * 100, 2))
                                       for l, t, r, b in waveRects()))
    colour = "#%02x%02x%02x" % accent
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">'
            f'<rect width="100" height="100" rx="{corner * 100:g}" fill="{colour}"/>'
            f'<g fill="#fff">{rects}</g></svg>\n')


def png(size):
    rects = [tuple(v * size for v in rect) for rect in waveRects()]
    radius = corner * size
    rows = []
    for y in range(size):
        row = bytearray([0])  # no filter
        for x in range(size):
            # The background's edge, smoothed over one pixel.
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            distance = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            alpha = min(max(radius - distance + 0.5, 0.0), 1.0)
            # The share of the pixel the wave covers.
            white = sum(max(0.0, min(r, x + 1) - max(l, x)) * max(0.0, min(b, y + 1) - max(t, y)) for l, t, r, b in rects)
            white = min(white, 1.0)
            row += bytes(round(c + (255 - c) * white) for c in accent) + bytes([round(255 * alpha)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    folder = Path(sys.argv[1])
    (folder / "icon.svg").write_text(svg())
    for size in (192, 512):
        (folder / f"icon-{size}.png").write_bytes(png(size))
