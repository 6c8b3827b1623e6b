#!/usr/bin/env python3
"""The ground and road textures of the race maps, generated: tileable detail pictures written as PNGs
into content/textures/. A material's colour tints them, so they are kept light and nearly neutral
(the hue comes from the material, which is also what shows when a texture is missing).

    python3 tools/texgen/texgen.py            # write the textures
    python3 tools/texgen/texgen.py --verify   # exit 1 when a committed texture differs from what this writes
    python3 tools/texgen/texgen.py --out DIR  # write into another folder

Plain Python 3 (zlib and struct). Deterministic: seeded integer hashes and plain arithmetic only, so
every machine draws the same pixels; --verify compares pixels, not the compressed bytes.
"""

import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT_TEXTURES = os.path.normpath(os.path.join(HERE, "..", "..", "content", "textures"))
SIZE = 256


# ------------------------------------------------------------------ noise


def hash01(x, y, seed):
    """A value in [0, 1] for a lattice point; integer arithmetic only."""
    n = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    n ^= n >> 16
    return n / 4294967295.0


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def axis(size, period):
    """For each pixel along an axis: the two lattice cells around it and the weight of the second."""
    cells = []
    for x in range(size):
        f = x * period / size
        i = int(f)
        cells.append((i % period, (i + 1) % period, smooth(f - i)))
    return cells


def value_noise(size, period, seed):
    """Smooth noise in [0, 1] that wraps at the picture's edges (period lattice cells across)."""
    lattice = [[hash01(i, j, seed) for i in range(period)] for j in range(period)]
    ax = axis(size, period)
    rows = [[r[i0] + (r[i1] - r[i0]) * t for (i0, i1, t) in ax] for r in lattice]
    out = []
    for (j0, j1, t) in ax:
        a, b = rows[j0], rows[j1]
        out.append([p + (q - p) * t for p, q in zip(a, b)])
    return out


def fbm(size, periods, seed):
    """Octaves of value noise, each half as strong as the one before, normalised to [0, 1]."""
    total = [[0.0] * size for _ in range(size)]
    weight, norm = 1.0, 0.0
    for k, period in enumerate(periods):
        layer = value_noise(size, period, seed * 31 + k)
        total = [[s + weight * v for s, v in zip(srow, vrow)] for srow, vrow in zip(total, layer)]
        norm += weight
        weight *= 0.5
    return [[v / norm for v in row] for row in total]


def grain(size, seed):
    """Independent noise per pixel, in [0, 1]."""
    return [[hash01(x, y, seed) for x in range(size)] for y in range(size)]


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def frac(v):
    return v - int(v) if v >= 0 else v - int(v) + 1.0


# ------------------------------------------------------------------ the textures
# Each returns rows of (r, g, b) in 0..1. Roads run along v (rows): u across the road is 0..1,
# so anything across may use the picture's x freely while everything must wrap along y.


def grass(n):
    patches = fbm(n, [4, 8, 16], 11)
    dry = fbm(n, [2, 4, 8], 12)
    blades = fbm(n, [64, 128], 13)
    g = grain(n, 14)
    img = []
    for y in range(n):
        row = []
        for x in range(n):
            lum = 0.74 + 0.16 * patches[y][x] + 0.10 * (blades[y][x] - 0.5) + 0.08 * (g[y][x] - 0.5)
            d = clamp01((dry[y][x] - 0.55) * 3.0)  # straw-coloured patches
            clover = 1.0 if g[y][x] > 0.985 else 0.0  # a few darker leaves
            lum *= 1.0 - 0.18 * clover
            row.append((clamp01(lum * (0.93 + 0.10 * d)), clamp01(lum * (1.0 - 0.02 * d)),
                        clamp01(lum * (0.92 - 0.14 * d))))
        img.append(row)
    return img


def sand(n):
    warp = fbm(n, [2, 4], 21)
    wind = fbm(n, [8, 16], 22)
    fine = fbm(n, [64], 23)
    g = grain(n, 24)
    img = []
    for y in range(n):
        row = []
        for x in range(n):
            # Wind ripples: whole numbers of waves across and along keep them seamless.
            phase = (5 * x + 9 * y) / n + 0.8 * warp[y][x]
            w = frac(phase)
            ripple = smooth(abs(2.0 * w - 1.0))
            lum = 0.78 + 0.10 * ripple + 0.08 * wind[y][x] + 0.05 * (fine[y][x] - 0.5) + 0.07 * (g[y][x] - 0.5)
            row.append((clamp01(lum * 1.02), clamp01(lum), clamp01(lum * 0.95)))
        img.append(row)
    return img


def snow(n):
    drift = fbm(n, [4, 8, 16], 31)
    crust = fbm(n, [32, 64], 32)
    g = grain(n, 33)
    img = []
    for y in range(n):
        row = []
        for x in range(n):
            lum = 0.88 + 0.08 * drift[y][x] + 0.04 * (crust[y][x] - 0.5) + 0.02 * (g[y][x] - 0.5)
            sparkle = g[y][x] > 0.995
            shade = 1.0 - lum  # hollows read a little blue
            if sparkle:
                row.append((1.0, 1.0, 1.0))
            else:
                row.append((clamp01(lum - 0.5 * shade), clamp01(lum - 0.25 * shade), clamp01(lum + 0.15 * shade)))
        img.append(row)
    return img


def rut_profile(u, centre, width):
    """1 in the middle of a wheel track at `centre` (fraction across), falling to 0 at `width` away."""
    d = abs(u - centre) / width
    return 0.0 if d >= 1.0 else smooth(1.0 - d)


def wheel_ruts(u, shift, width):
    """The two wheel tracks of a road, 0.3 and 0.7 across, moved sideways by `shift`."""
    return max(rut_profile(u, 0.3 + shift, width), rut_profile(u, 0.7 + shift, width))


def dirt_road(n):
    wander = fbm(n, [2, 4], 41)
    clods = fbm(n, [8, 16, 32], 42)
    fine = fbm(n, [64, 128], 43)
    g = grain(n, 44)
    img = []
    for y in range(n):
        row = []
        for x in range(n):
            u = (x + 0.5) / n
            shift = 0.05 * (wander[y][x] - 0.5)  # the tracks weave a little along the road
            rut = wheel_ruts(u, shift, 0.09)
            edge = smooth(clamp01(1.0 - min(u, 1.0 - u) / 0.08))  # loose, lighter gravel at the verges
            lum = 0.74 + 0.14 * clods[y][x] + 0.08 * (fine[y][x] - 0.5)
            pebble = g[y][x]
            if pebble > 0.97:
                lum += 0.14 * (1.0 - 0.6 * rut)
            elif pebble < 0.03:
                lum -= 0.16
            lum = lum * (1.0 - 0.16 * rut) + 0.06 * edge
            row.append((clamp01(lum * 1.03), clamp01(lum), clamp01(lum * 0.94)))
        img.append(row)
    return img


def snow_road(n):
    wander = fbm(n, [2, 4], 51)
    packed = fbm(n, [8, 16, 32], 52)
    ice = fbm(n, [4, 8], 53)
    g = grain(n, 54)
    img = []
    for y in range(n):
        row = []
        for x in range(n):
            u = (x + 0.5) / n
            shift = 0.04 * (wander[y][x] - 0.5)
            rut = wheel_ruts(u, shift, 0.1)
            # Ruts are worn to a darker, browner slush; between them the snow is packed and light.
            lum = 0.80 + 0.12 * packed[y][x] + 0.05 * (g[y][x] - 0.5)
            lum *= 1.0 - 0.30 * rut
            glaze = clamp01((ice[y][x] - 0.6) * 4.0) * (1.0 - rut)  # polished ice between the tracks
            r = lum * (1.0 - 0.05 * glaze) + 0.04 * rut
            gg = lum
            b = lum * (1.0 + 0.06 * glaze) - 0.05 * rut
            row.append((clamp01(r), clamp01(gg), clamp01(b)))
        img.append(row)
    return img


# Name: (drawing, whether it must also wrap across). Roads only wrap along their length.
TEXTURES = {
    "ground/grass": (grass, True),
    "ground/sand": (sand, True),
    "ground/snow": (snow, True),
    "road/dirt": (dirt_road, False),
    "road/snow": (snow_road, False),
}


def seam_problem(img, across):
    """Why the picture would show a seam when repeated, or None: the step from its last row (column)
    back to its first must be no larger than a typical step between neighbouring rows inside it."""
    n = len(img)

    def step(a, b):
        return sum(abs(p - q) for pa, pb in zip(a, b) for p, q in zip(pa, pb)) / len(a)

    inner = sum(step(img[y], img[y + 1]) for y in range(n - 1)) / (n - 1)
    if step(img[n - 1], img[0]) > 2.0 * inner + 1e-3:
        return "its top and bottom edges do not meet"
    if across:
        cols = [[row[x] for row in img] for x in (0, 1, n - 2, n - 1)]
        inner_x = (step(cols[0], cols[1]) + step(cols[2], cols[3])) / 2
        if step(cols[3], cols[0]) > 2.0 * inner_x + 1e-3:
            return "its left and right edges do not meet"
    return None


# ------------------------------------------------------------------ PNG


def to_rows(img):
    return [bytes(int(c * 255.0 + 0.5) for px in row for c in px) for row in img]


def encode_png(rows, width, height):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    return png


def decode_png_rows(data):
    """The pixel rows of an 8-bit RGB PNG without interlacing (what encode_png writes); None otherwise."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    if not header or header[2:] != (8, 2, 0, 0, 0):
        return None
    w, h = header[0], header[1]
    try:
        raw = zlib.decompress(idat)
    except zlib.error:
        return None
    stride = 3 * w
    if len(raw) != h * (stride + 1):
        return None
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
            elif f != 0:
                return None
        rows.append(bytes(line))
        prev = line
    return (w, h, rows)


# ------------------------------------------------------------------ main


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=CONTENT_TEXTURES, help="the textures folder (default: content/textures)")
    ap.add_argument("--verify", action="store_true", help="compare with the files in the folder, write nothing")
    args = ap.parse_args(argv)

    stale = []
    for name, (draw, across) in TEXTURES.items():
        img = draw(SIZE)
        problem = seam_problem(img, across)
        if problem:
            print("%s does not tile: %s" % (name, problem), file=sys.stderr)
            return 1
        rows = to_rows(img)
        path = os.path.join(args.out, name + ".png")
        if args.verify:
            try:
                with open(path, "rb") as f:
                    found = decode_png_rows(f.read())
            except OSError:
                found = None
            if found != (SIZE, SIZE, rows):
                stale.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(encode_png(rows, SIZE, SIZE))
        print("wrote %s (%d x %d)" % (path, SIZE, SIZE))
    if stale:
        for path in stale:
            print("stale or missing: %s" % path, file=sys.stderr)
        print("run: python3 tools/texgen/texgen.py", file=sys.stderr)
        return 1
    if args.verify:
        print("textures are current (%d)" % len(TEXTURES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
