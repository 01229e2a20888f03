#!/usr/bin/env python3
"""pixdump palette's files read as the editors' own formats are documented,
by readers of our own here and by Pillow.

  palette_readers.py <pixdump> <folder>

A PAL file of 256 different colours (a component above 63 among them, as
damaged palettes hold) is written into <folder>; then each format, with and
without --full-range and --kind, must hold every entry's colour as extract
scales it for its PNG files:
  GIMP palette  "GIMP Palette", then "Name:", "Columns:" and comment lines,
                then an entry a line: red, green, blue (0 to 255) and the
                rest of the line the entry's name (Pillow's reader is not
                used: before Pillow 10 it counts the header lines among the
                256 entries)
  JASC-PAL      "JASC-PAL", "0100", the count, then "r g b" a line, CR LF
  Adobe (.act)  768 bytes of red, green, blue, or 772 with a big-endian count
                and transparent index
  swatch (.png) 16 x 16 cells, each its entry's colour, the entry's number
                spelled in the digits readable in each cell, the transparent
                entry marked with a checkerboard

Exit codes: 0 all agree, 1 a difference, 77 Pillow is missing (skipped; 1
on CI)."""
import os
import subprocess
import sys

from pillow_needed import require_pillow

CELL_W, CELL_H = 28, 20
# The digits as the sheets draw them: five rows of three pixels, the
# leftmost in bit 2.
DIGITS = [(7, 5, 5, 5, 7), (2, 6, 2, 2, 7), (7, 1, 7, 4, 7), (7, 1, 7, 1, 7), (5, 5, 7, 1, 1),
          (7, 4, 7, 1, 7), (7, 4, 7, 5, 7), (7, 1, 1, 1, 1), (7, 5, 7, 5, 7), (7, 5, 7, 1, 7)]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def scaled(raw, full_range):
    return [min(255, (c * 255 + 31) // 63) if full_range else (c * 4) & 255 for c in raw]


def read_gimp(data):
    """A GIMP palette as GIMP documents it: [(r, g, b, name)], and the header."""
    lines = data.decode("utf-8").split("\n")
    if lines[-1] == "":
        lines.pop()
    assert lines[0] == "GIMP Palette", lines[0]
    header, entries = {}, []
    for line in lines[1:]:
        if line.startswith("#"):
            continue
        if not entries and ":" in line.split(maxsplit=1)[0]:
            key, value = line.split(":", 1)
            header[key] = value.strip()
            continue
        fields = line.split(None, 3)
        r, g, b = (int(v) for v in fields[:3])
        assert all(0 <= c <= 255 for c in (r, g, b)), line
        entries.append((r, g, b, fields[3] if len(fields) > 3 else ""))
    return header, entries


def read_jasc(data):
    assert b"\n" not in data.replace(b"\r\n", b""), "a line end other than CR LF"
    lines = data.decode("ascii").split("\r\n")
    assert lines[-1] == ""
    assert lines[0] == "JASC-PAL" and lines[1] == "0100", lines[:2]
    count = int(lines[2])
    entries = [tuple(int(v) for v in line.split()) for line in lines[3:-1]]
    assert len(entries) == count, (len(entries), count)
    return entries


def read_act(data):
    assert len(data) in (768, 772), len(data)
    colours = [tuple(data[i:i + 3]) for i in range(0, 768, 3)]
    if len(data) == 768:
        return colours, None
    count = data[768] << 8 | data[769]
    transparent = data[770] << 8 | data[771]
    assert count == 256, count
    return colours, None if transparent == 0xFFFF else transparent


def read_number(image, left, top, ink):
    """The number drawn in `ink` in the cell at left, top, in the digits at
    twice their size, or None."""
    lit = [(x, y) for y in range(CELL_H) for x in range(CELL_W) if image.getpixel((left + x, top + y)) == ink]
    if not lit:
        return None
    x0, y0 = min(x for x, _ in lit), min(y for _, y in lit)
    x1, y1 = max(x for x, _ in lit), max(y for _, y in lit)
    if y1 - y0 + 1 != 10:
        return None
    width = (x1 - x0 + 1) // 2
    bits = [[image.getpixel((left + x0 + 2 * c, top + y0 + 2 * r)) == ink for c in range(width)] for r in range(5)]
    number = ""
    for start in range(0, width, 4):
        glyph = tuple(sum(bits[r][start + c] << (2 - c) for c in range(3) if start + c < width) for r in range(5))
        if glyph not in DIGITS:
            return None
        number += str(DIGITS.index(glyph))
    return int(number)


def check_swatch(path, colours, transparent, what):
    from PIL import Image
    image = Image.open(path)
    if not check(image.size == (16 * (CELL_W + 1) + 1, 16 * (CELL_H + 1) + 1), f"{what}: size {image.size}"):
        return
    image = image.convert("RGB")
    for entry in range(256):
        left, top = entry % 16 * (CELL_W + 1) + 1, entry // 16 * (CELL_H + 1) + 1
        colour = colours[entry]
        check(image.getpixel((left, top + CELL_H - 1)) == colour, f"{what}: entry {entry}'s colour")
        light = 299 * colour[0] + 587 * colour[1] + 114 * colour[2] >= 128000
        ink = (0, 0, 0) if light else (255, 255, 255)
        check(read_number(image, left, top, ink) == entry, f"{what}: entry {entry}'s number")
        checker = image.getpixel((left, top)) == (204, 204, 204) and image.getpixel((left + 2, top)) == (153, 153, 153)
        check(checker == (entry == transparent), f"{what}: entry {entry}'s checkerboard")
    check(image.getpixel((0, 0)) == (128, 128, 128), f"{what}: the grid")


def main():
    require_pillow()
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    # 256 different colours; entry 5 holds 64, over the 6 bits.
    raw = []
    for e in range(256):
        raw += [e % 64, (e * 7) % 64, e // 4]
    raw[15] = 64
    with open(os.path.join(folder, "game.pal"), "wb") as f:
        f.write(bytes(raw))
    for full_range in (False, True):
        want = scaled(raw, full_range)
        colours = [tuple(want[i:i + 3]) for i in range(0, 768, 3)]
        for kind, transparent in ((None, None), ("8bpp", 0), ("jty", 0), ("4bpp", 255)):
            what = f"{'full range' if full_range else 'x 4'}, kind {kind}"
            options = (["--full-range"] if full_range else []) + (["--kind", kind] if kind else [])
            outputs = {"gpl": "p.gpl", "jasc": "p.jasc", "act": "p.act", "png": "p.png"}
            for fmt, name in outputs.items():
                subprocess.run([exe, "palette", "--force", "--format", fmt, "-o", name] + options + ["game"],
                               cwd=folder, check=True)
            with open(os.path.join(folder, "p.gpl"), "rb") as f:
                gpl = f.read()
            header, entries = read_gimp(gpl)
            check(header == {"Name": "game", "Columns": "16"}, f"{what}: GIMP header {header}")
            check([e[:3] for e in entries] == colours, f"{what}: GIMP colours")
            names = [str(e) + (" transparent" if e == transparent else "") for e in range(256)]
            check([e[3] for e in entries] == names, f"{what}: GIMP names")
            with open(os.path.join(folder, "p.jasc"), "rb") as f:
                check(read_jasc(f.read()) == colours, f"{what}: JASC-PAL colours")
            with open(os.path.join(folder, "p.act"), "rb") as f:
                act = f.read()
            check(read_act(act) == (colours, transparent), f"{what}: Adobe colours and transparent entry")
            check(len(act) == (768 if transparent is None else 772), f"{what}: Adobe file of {len(act)} bytes")
            check_swatch(os.path.join(folder, "p.png"), colours, transparent, what)
            # Without -o, the GIMP palette on standard output.
            out = subprocess.run([exe, "palette"] + options + ["game.pal"], cwd=folder, check=True,
                                 stdout=subprocess.PIPE).stdout
            check(out == gpl, f"{what}: the GIMP palette on standard output")
    for failure in failures[:20]:
        print(failure)
    if failures:
        print(f"{len(failures)} differences")
        sys.exit(1)
    print("every palette file holds the palette as its format's reader reads it")


main()
