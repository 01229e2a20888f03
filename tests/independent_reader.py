#!/usr/bin/env python3
"""Opens every BMP file that bmp_kinds wrote with Pillow, a decoder that is
not ours, and compares its size, mode, palette and pixels with what was meant.
Optionally also opens every BMP file found in further folders (the tools'
outputs) and checks that each is a well-formed 8-bit picture.

Exit codes: 0 all agree, 1 a difference, 77 Pillow is missing (skipped)."""
import glob
import json
import os
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow (python3-pil) is not installed: the independent reader is skipped")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def flat(values):
    out = []
    for v in values:
        out.extend(v if isinstance(v, tuple) else (v,))
    return out


def main():
    folder = sys.argv[1]
    failures = 0
    with open(os.path.join(folder, "expected.json")) as f:
        expected = json.load(f)
    for want in expected:
        name = want["file"]
        with Image.open(os.path.join(folder, name)) as im:
            im.load()
            got = {"mode": im.mode, "size": im.size}
            if (im.mode, im.size) != (want["mode"], (want["width"], want["height"])):
                print(f"{name}: had {got}, wanted mode {want['mode']} size {want['width']}x{want['height']}")
                failures += 1
                continue
            if im.mode == "P":
                palette = im.getpalette()[:768]
                if palette != want["palette"]:
                    first = next(i for i, (a, b) in enumerate(zip(palette, want["palette"])) if a != b)
                    print(f"{name}: palette byte {first} had {palette[first]}, wanted {want['palette'][first]}")
                    failures += 1
            pixels = flat(im.getdata())
            if pixels != want["pixels"]:
                first = next((i for i, (a, b) in enumerate(zip(pixels, want["pixels"])) if a != b), len(pixels))
                print(f"{name}: pixel value {first} differs")
                failures += 1
    checked = len(expected)
    for extra in sys.argv[2:]:
        for path in sorted(glob.glob(os.path.join(extra, "**", "*.bmp"), recursive=True)):
            with Image.open(path) as im:
                im.load()
                if im.mode != "P" or len(im.getpalette()) < 768 // 3:
                    print(f"{path}: mode {im.mode}")
                    failures += 1
            checked += 1
    print(f"{checked} BMP files opened by Pillow, {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
