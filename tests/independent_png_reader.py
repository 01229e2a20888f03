#!/usr/bin/env python3
"""PNG and BMP files checked across readers and writers that are not ours.

  independent_png_reader.py pillow <folder>   opens every PNG file that
      png_kinds wrote with Pillow and compares size, mode, bit depth,
      palette, transparency and pixels with what expected.json says
  independent_png_reader.py magick <folder>   the same with ImageMagick
      (identify and convert): header, size, and every pixel as red, green,
      blue and alpha (masks as grey levels)
  independent_png_reader.py foreign <folder>  writes with Pillow indexed
      PNG files at bit depths 1, 2, 4 and 8 with and without tRNS, grey,
      true-colour and partly transparent ones, and 8-bit BMP files with a
      short colour table and top-down rows, with expected.txt listing what
      our readers must make of each (read by `png_kinds read`)

Exit codes: 0 all agree, 1 a difference, 77 Pillow or ImageMagick is
missing (skipped; 1 on CI, where they must be installed)."""
import json
import os
import shutil
import struct
import subprocess
import sys


def skip(message):
    print(message)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def pillow():
    try:
        from PIL import Image
    except ImportError:
        skip("Pillow (python3-pil) is not installed: the check is skipped")
    return Image


def header(path):
    """Width, height, bit depth and colour type from the IHDR chunk."""
    with open(path, "rb") as f:
        head = f.read(26)
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[24], head[25]


# Bit depth and colour type of each kind.
KIND_IHDR = {"indexed": (8, 3), "mask": (1, 0), "rgb": (8, 2), "rgba": (8, 6)}
PILLOW_MODE = {"indexed": "P", "mask": "1", "rgb": "RGB", "rgba": "RGBA"}


def expected_header(want):
    return (want["width"], want["height"]) + KIND_IHDR[want["kind"]]


def expected_rgba(want):
    if "rgba" in want:
        return bytes(want["rgba"])
    out = bytearray()
    for i in want["pixels"]:
        out += bytes(want["palette"][3 * i:3 * i + 3])
        out.append(0 if i == want["transparent"] else 255)
    return bytes(out)


def check_pillow(folder):
    Image = pillow()
    failures = 0
    expected = json.load(open(os.path.join(folder, "expected.json")))
    for want in expected:
        name = want["file"]
        path = os.path.join(folder, name)
        if header(path) != expected_header(want):
            print(f"{name}: header {header(path)}, wanted {expected_header(want)}")
            failures += 1
        with Image.open(path) as im:
            im.load()
            mode = PILLOW_MODE[want["kind"]]
            if (im.mode, im.size) != (mode, (want["width"], want["height"])):
                print(f"{name}: mode {im.mode} size {im.size}")
                failures += 1
                continue
            if want["kind"] in ("rgb", "rgba"):
                if im.convert("RGBA").tobytes() != expected_rgba(want):
                    print(f"{name}: colours with transparency differ")
                    failures += 1
                continue
            pixels = list(im.getdata())
            if want["kind"] == "mask":
                pixels = [1 if p else 0 for p in pixels]
            else:
                if im.getpalette()[:768] != want["palette"]:
                    print(f"{name}: palette differs")
                    failures += 1
                if im.info.get("transparency") != want["transparent"]:
                    print(f"{name}: transparency {im.info.get('transparency')!r}, wanted {want['transparent']}")
                    failures += 1
                if im.convert("RGBA").tobytes() != expected_rgba(want):
                    print(f"{name}: colours with transparency differ")
                    failures += 1
            if pixels != want["pixels"]:
                first = next((i for i, (a, b) in enumerate(zip(pixels, want["pixels"])) if a != b), len(pixels))
                print(f"{name}: pixel {first} differs")
                failures += 1
    print(f"{len(expected)} PNG files opened by Pillow, {failures} differences")
    return 1 if failures else 0


def check_magick(folder):
    if shutil.which("identify") is None or shutil.which("convert") is None:
        skip("ImageMagick (identify, convert) is not installed: the check is skipped")
    failures = 0
    expected = json.load(open(os.path.join(folder, "expected.json")))
    for want in expected:
        name = want["file"]
        path = os.path.join(folder, name)
        info = subprocess.run(["identify", "-format", "%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]",
                               path], capture_output=True, text=True)
        got = tuple(int(v) for v in info.stdout.split()) if info.returncode == 0 else info.stderr.strip()
        if got != expected_header(want):
            print(f"{name}: identify says {got!r}, wanted {expected_header(want)}")
            failures += 1
            continue
        if want["kind"] == "mask":
            raw = subprocess.run(["convert", path, "-depth", "8", "gray:-"], capture_output=True).stdout
            wanted = bytes(255 if p else 0 for p in want["pixels"])
        else:
            raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
            wanted = expected_rgba(want)
        if raw != wanted:
            step = 1 if want["kind"] == "mask" else 4
            first = next((i // step for i, (a, b) in enumerate(zip(raw, wanted)) if a != b), len(raw) // step)
            print(f"{name}: ImageMagick's pixel {first} differs ({len(raw)} bytes, wanted {len(wanted)})")
            failures += 1
    print(f"{len(expected)} PNG files read by ImageMagick, {failures} differences")
    return 1 if failures else 0


def palette(colours):
    """Red and blue differ at every entry."""
    out = []
    for i in range(colours):
        out += [(i * 7 + 1) % 256, (i * 3) % 256, 255 - i]
    return out


def pattern(width, height, colours):
    """Indices below `colours`, no two rows or columns alike."""
    return [(x * 3 + y * 5 + x * y) % colours for y in range(height) for x in range(width)]


def bmp8(width, height, indices, rgb, top_down, compression=0):
    """An 8-bit BMP file with len(rgb) // 3 table entries."""
    colours = len(rgb) // 3
    stride = (width + 3) // 4 * 4
    rows = b""
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:
        row = indices[y * width:(y + 1) * width]
        if compression == 1:
            # RLE8: a run for each stretch of one index, the end of the row.
            x = 0
            while x < width:
                n = 1
                while x + n < width and n < 255 and row[x + n] == row[x]:
                    n += 1
                rows += bytes([n, row[x]])
                x += n
            rows += bytes([0, 0])
        else:
            rows += bytes(row) + bytes(stride - width)
    if compression == 1:
        rows += bytes([0, 1])
    table = b"".join(bytes([rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0]) for i in range(colours))
    at = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 8, compression, len(rows),
                       2835, 2835, colours, 0)
    return b"BM" + struct.pack("<IHHI", at + len(rows), 0, 0, at) + info + table + rows


def write_foreign(folder):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    Image = pillow()
    os.makedirs(folder)
    lines = []
    opaque = [255] * 256

    def listed(reader, name, result, width=None, height=None, colours=None, indices=None, rgb=None, alpha=None):
        line = f"{reader} {name} {result}"
        if indices is not None and reader == "mask":
            line += f" {width} {height} {bytes(indices).hex()}"
        elif indices is not None:
            line += f" {width} {height} {colours} {bytes(indices).hex()} {bytes(rgb).hex()} {bytes(alpha).hex()}"
        lines.append(line)

    def indexed(width, height, colours, indices):
        im = Image.new("P", (width, height))
        im.putpalette(palette(colours))
        im.putdata(indices)
        return im

    # Pillow takes the bit depth from the number of palette entries.
    for colours, depth in ((2, 1), (4, 2), (5, 4), (16, 4), (40, 8), (256, 8)):
        width, height = (7, 5) if colours < 256 else (255, 255)
        indices = pattern(width, height, colours)
        for transparent in (None, 1):
            name = f"pil_p{colours}{'' if transparent is None else '_t1'}.png"
            im = indexed(width, height, colours, indices)
            if transparent is None:
                im.save(os.path.join(folder, name))
            else:
                im.save(os.path.join(folder, name), transparency=transparent)
            if header(os.path.join(folder, name))[2:] != (depth, 3):
                print(f"{name}: Pillow wrote {header(os.path.join(folder, name))[2:]}, not depth {depth} indexed")
                return 1
            alpha = list(opaque)
            if transparent is not None:
                alpha[transparent] = 0
            listed("png", name, "ok", width, height, colours, indices, palette(colours), alpha)
            listed("mask", name, "not-grey")

    indices = pattern(6, 4, 16)
    im = indexed(6, 4, 16, indices)
    im.save(os.path.join(folder, "pil_partial.png"), transparency=bytes([0, 128, 255]))
    listed("png", "pil_partial.png", "partial-alpha", 6, 4, 16, indices, palette(16), [0, 128] + opaque[2:])

    past = pattern(5, 3, 5)
    past[7] = 9  # the palette has 5 entries
    indexed(5, 3, 5, past).save(os.path.join(folder, "pil_past_palette.png"))
    listed("png", "pil_past_palette.png", "index-past-palette")

    for mode in ("RGB", "RGBA"):
        name = f"pil_{mode.lower()}.png"
        Image.new(mode, (5, 3), (200, 10, 30, 255)[:len(mode)]).save(os.path.join(folder, name))
        listed("png", name, "true-colour")
        listed("mask", name, "not-grey")

    # Masks: white transparent at every grey depth Pillow writes, and a grey level.
    flags = [1 if i else 0 for i in pattern(9, 5, 2)]
    for mode, white, name in (("1", 255, "pil_mask1.png"), ("L", 255, "pil_mask8.png"),
                              ("I;16", 65535, "pil_mask16.png")):
        im = Image.new(mode, (9, 5))
        im.putdata([white if f else 0 for f in flags])
        im.save(os.path.join(folder, name))
        listed("mask", name, "ok", 9, 5, indices=flags)
        listed("png", name, "grey")
    levels = [255 if f else 0 for f in flags]
    levels[2] = 128  # at the middle: white
    levels[4] = 127  # below it: black
    im = Image.new("L", (9, 5))
    im.putdata(levels)
    im.save(os.path.join(folder, "pil_mask_levels.png"))
    listed("mask", "pil_mask_levels.png", "grey-level", 9, 5, indices=[1 if v >= 128 else 0 for v in levels])

    # BMP files: Pillow writes as many table entries as the palette has.
    for colours in (16, 256):
        indices = pattern(7, 3, colours)
        name = f"pil_p{colours}.bmp"
        indexed(7, 3, colours, indices).save(os.path.join(folder, name))
        listed("bmp", name, "ok", 7, 3, colours, indices, palette(colours), opaque)
    grey = Image.new("L", (5, 2))
    grey.putdata(pattern(5, 2, 256))
    grey.save(os.path.join(folder, "pil_grey.bmp"))
    listed("bmp", "pil_grey.bmp", "ok", 5, 2, 256, pattern(5, 2, 256), [v for i in range(256) for v in (i, i, i)],
           opaque)
    Image.new("RGB", (5, 3), (1, 2, 3)).save(os.path.join(folder, "pil_rgb.bmp"))
    listed("bmp", "pil_rgb.bmp", "not-8bit")
    indices = pattern(5, 4, 7)
    with open(os.path.join(folder, "topdown.bmp"), "wb") as f:
        f.write(bmp8(5, 4, indices, palette(7), True))
    listed("bmp", "topdown.bmp", "ok", 5, 4, 7, indices, palette(7), opaque)
    with open(os.path.join(folder, "rle8.bmp"), "wb") as f:
        f.write(bmp8(5, 4, indices, palette(7), False, compression=1))
    listed("bmp", "rle8.bmp", "ok", 5, 4, 7, indices, palette(7), opaque)
    with open(os.path.join(folder, "rle4.bmp"), "wb") as f:
        f.write(bmp8(5, 4, indices, palette(7), False, compression=2))
    listed("bmp", "rle4.bmp", "rle")

    with open(os.path.join(folder, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(lines)} checks of {len(os.listdir(folder)) - 1} files written with Pillow")
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("pillow", "magick", "foreign"):
        print(__doc__)
        return 1
    action = {"pillow": check_pillow, "magick": check_magick, "foreign": write_foreign}[sys.argv[1]]
    return action(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
