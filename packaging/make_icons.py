#!/usr/bin/env python3
"""The application icon, drawn once here and written as the scalable SVG and as PNGs of the sizes given.

Usage: make_icons.py OUTDIR SIZE...   writes OUTDIR/quorvane.svg and OUTDIR/quorvane-SIZE.png
A blue rounded tile with a CC-line trace: a few biphase cells between two idle stretches.
"""
import struct
import sys
import zlib

BACKGROUND = (0x1F, 0x4E, 0x8C)
TRACE = (0xFF, 0xFF, 0xFF)
ACCENT = (0xFF, 0xC8, 0x2E)
RADIUS = 0.18       # corner radius, in units of the icon's side
STROKE = 0.07       # trace width
# The trace: (x, y) points in units of the side, joined by straight lines (horizontal or vertical).
TRACE_POINTS = [(0.12, 0.62), (0.28, 0.62), (0.28, 0.38), (0.40, 0.38), (0.40, 0.62), (0.46, 0.62),
                (0.46, 0.38), (0.52, 0.38), (0.52, 0.62), (0.64, 0.62), (0.64, 0.38), (0.72, 0.38),
                (0.72, 0.62), (0.88, 0.62)]
BAR = (0.12, 0.76, 0.88, 0.82)  # the VBUS bar under the trace: x0, y0, x1, y1


def svg():
    pts = ' '.join('%.0f,%.0f' % (x * 256, y * 256) for x, y in TRACE_POINTS)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            '  <rect x="0" y="0" width="256" height="256" rx="%.0f" fill="#%02x%02x%02x"/>\n'
            '  <polyline points="%s" fill="none" stroke="#%02x%02x%02x" stroke-width="%.0f" '
            'stroke-linecap="square" stroke-linejoin="miter"/>\n'
            '  <rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="#%02x%02x%02x"/>\n'
            '</svg>\n') % ((RADIUS * 256,) + BACKGROUND + (pts,) + TRACE + (STROKE * 256,) +
                           (BAR[0] * 256, BAR[1] * 256, (BAR[2] - BAR[0]) * 256, (BAR[3] - BAR[1]) * 256) + ACCENT)


def coverage(inside, px, py, n, sub=4):
    """Share of the pixel's sub-samples for which inside(x, y) holds (anti-aliasing)."""
    hit = 0
    for i in range(sub):
        for j in range(sub):
            if inside((px + (i + 0.5) / sub) / n, (py + (j + 0.5) / sub) / n):
                hit += 1
    return hit / (sub * sub)


def in_tile(x, y):
    r = RADIUS
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_trace(x, y):
    h = STROKE / 2
    for (x0, y0), (x1, y1) in zip(TRACE_POINTS, TRACE_POINTS[1:]):
        if min(x0, x1) - h <= x <= max(x0, x1) + h and min(y0, y1) - h <= y <= max(y0, y1) + h:
            return True
    return False


def in_bar(x, y):
    return BAR[0] <= x <= BAR[2] and BAR[1] <= y <= BAR[3]


def png(n):
    rows = []
    for py in range(n):
        row = bytearray([0])
        for px in range(n):
            a = coverage(in_tile, px, py, n)
            color = BACKGROUND
            for inside, c in ((in_trace, TRACE), (in_bar, ACCENT)):
                k = coverage(inside, px, py, n)
                color = tuple(round(color[i] * (1 - k) + c[i] * k) for i in range(3))
            row += bytes(color) + bytes([round(a * 255)])
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))


def main():
    out = sys.argv[1]
    with open(out + '/quorvane.svg', 'w') as f:
        f.write(svg())
    for size in sys.argv[2:]:
        with open('%s/quorvane-%s.png' % (out, size), 'wb') as f:
            f.write(png(int(size)))


if __name__ == '__main__':
    main()
