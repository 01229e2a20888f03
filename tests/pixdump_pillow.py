#!/usr/bin/env python3
"""pixdump's PNG files read by Pillow, compared with what the decoders made.

  pixdump_pillow.py <pixdump> <folder>

<folder> holds the pairs and expected.json that pixdump_kinds wrote. Each
pair is extracted into <folder>/<pair>; every PNG file must be 8-bit
indexed with the palette as scaled, hold every drawn pixel's index as
decoded, fully opaque, and its transparent pixels under one index that
tRNS makes fully transparent and no drawn pixel uses; or, where the picture
draws all 256 indices, hold every index as decoded without tRNS, with the
mask (white transparent) in picNNNN.mask.png. pixdump.json must name each.

Exit codes: 0 all agree, 1 a difference, 77 Pillow is missing (skipped; 1
on CI)."""
import json
import os
import shutil
import subprocess
import sys

from pillow_needed import require_pillow


def main():
    Image = require_pillow()
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(folder, "expected.json")) as f:
        expected = json.load(f)
    palette = expected["scaled"]
    failures = []
    kinds = set()
    for pair in expected["pairs"]:
        out = os.path.join(folder, pair["pair"])
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([exe, "extract", "-q", "-p", expected["palette"], "-o", pair["pair"], pair["pair"]],
                       cwd=folder, check=True)
        with open(os.path.join(out, "pixdump.json")) as f:
            manifest = json.load(f)
        for number, want in enumerate(pair["pictures"]):
            entry = manifest["entries"][number]
            name = "%s/pic%04d.png" % (pair["pair"], number)
            where = os.path.join(folder, name)
            if entry["file"] != os.path.basename(where):
                failures.append("%s: the manifest names %r" % (name, entry["file"]))
                continue
            image = Image.open(where)
            width, height = want["width"], want["height"]
            indices = bytes.fromhex(want["indices"])
            transparent = [m == 255 for m in bytes.fromhex(want["mask"])]
            if image.mode != "P" or image.size != (width, height):
                failures.append("%s: mode %s, size %s" % (name, image.mode, image.size))
                continue
            if image.getpalette()[:768] != palette:
                failures.append("%s: palette differs" % name)
            pixels = image.tobytes()
            trns = image.info.get("transparency")
            alpha = [255] * 256
            if isinstance(trns, bytes):
                alpha[:len(trns)] = list(trns)
            elif isinstance(trns, int):
                alpha[trns] = 0
            if entry["mask"] is None:
                clear = [i for i in range(256) if alpha[i] == 0]
                if any(a not in (0, 255) for a in alpha):
                    failures.append("%s: a partly transparent entry" % name)
                if not any(transparent):
                    kinds.add("opaque")
                    if clear:
                        failures.append("%s: no pixel is transparent, but tRNS clears %s" % (name, clear))
                    if pixels != indices:
                        failures.append("%s: pixels differ" % name)
                    continue
                if len(clear) != 1 or entry["transparent"] != clear[0]:
                    failures.append("%s: tRNS clears %s, the manifest says %s" % (name, clear, entry["transparent"]))
                    continue
                t = clear[0]
                kinds.add("transparent %s" % ("0" if t == 0 else "255" if t == 255 else "other"))
                for i, (p, is_clear) in enumerate(zip(pixels, transparent)):
                    if (is_clear and p != t) or (not is_clear and p != indices[i]):
                        failures.append("%s: pixel %d is %d" % (name, i, p))
                        break
            else:
                kinds.add("mask")
                if trns is not None or pixels != indices:
                    failures.append("%s: a picture with a mask file has tRNS or other pixels" % name)
                mask = Image.open(os.path.join(out, entry["mask"]))
                if mask.size != (width, height) or mask.mode not in ("1", "L"):
                    failures.append("%s: mask mode %s size %s" % (name, mask.mode, mask.size))
                elif [v != 0 for v in mask.convert("L").tobytes()] != transparent:
                    failures.append("%s: the mask differs" % name)
    for kind in ("opaque", "transparent 0", "transparent 255", "transparent other", "mask"):
        if kind not in kinds:
            failures.append("no PNG file of the kind '%s' was checked" % kind)
    for failure in failures:
        print(failure)
    if not failures:
        print("every PNG file pixdump wrote reads back in Pillow as decoded: %s" % ", ".join(sorted(kinds)))
    sys.exit(1 if failures else 0)


main()
