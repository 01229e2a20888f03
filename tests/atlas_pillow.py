#!/usr/bin/env python3
"""pixdump sheet --atlas read by Pillow and Python's own JSON reader, and
its sheets edited as an editor edits them, packed back.

  atlas_pillow.py <pixdump> <pixdump8> <folder>

<folder> holds the pairs and expected.json that pixdump_kinds wrote. For
each pair (and for "eight" without its picture of all 256 indices, a sheet
without a mask), the atlas must say where every picture is, in the JSON-hash
convention, and the sheet must hold, as Pillow sees it, each picture's
pixels there, nothing drawn anywhere else, and a transparent pixel between
any two frames and round the sheet. Then:
  - the untouched sheet packs to the bytes pack makes of extract's picture
    files (the pair's own bytes, for the 8bpp and JTY pairs);
  - saved again by Pillow in true colour, it packs to them too;
  - one index recoloured across the whole sheet (several frames) packs to
    the pair pixdump8 sees as the same recolour made in extract's picture
    files and packed from them;
  - a pixel drawn between two frames is refused, with the sheet and the
    place named, and nothing written.

Exit codes: 0 all agree, 1 a difference, 77 Pillow is missing (skipped; 1
on CI)."""
import filecmp
import json
import os
import shutil
import subprocess
import sys

from pillow_needed import require_pillow


def run(args, cwd, ok=True):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if ok and done.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(args), done.returncode, done.stderr))
    return done


def alpha_of(image):
    alpha = [255] * 256
    trns = image.info.get("transparency")
    if isinstance(trns, bytes):
        alpha[:len(trns)] = list(trns)
    elif isinstance(trns, int):
        alpha[trns] = 0
    return alpha


def check_atlas(Image, folder, out, pictures, selected, palette, failures):
    """The atlas and its sheet against the decoded pictures."""
    with open(os.path.join(out, "sheet.json")) as f:
        atlas = json.load(f)
    meta = atlas["meta"]
    name = os.path.join(out, "sheet.png")
    for key, want in (("app", "pixdump"), ("image", "sheet.png"), ("format", "I8"), ("scale", "1")):
        if meta.get(key) != want:
            failures.append("%s: meta.%s is %r" % (out, key, meta.get(key)))
    image = Image.open(name)
    if image.mode != "P" or list(image.size) != [meta["size"]["w"], meta["size"]["h"]]:
        failures.append("%s: mode %s, size %s, the atlas says %s" % (name, image.mode, image.size, meta["size"]))
        return None
    if image.getpalette()[:768] != palette:
        failures.append("%s: its palette is not the pair's" % name)
    width, height = image.size
    pixels = image.tobytes()
    alpha = alpha_of(image)
    clear_entries = [i for i in range(256) if alpha[i] == 0]
    if clear_entries != [meta["transparent"]] or any(a not in (0, 255) for a in alpha):
        failures.append("%s: tRNS clears %s, the atlas says %s" % (name, clear_entries, meta["transparent"]))
    mask = None
    if meta["mask"] is not None:
        mask = [v != 0 for v in Image.open(os.path.join(out, meta["mask"])).convert("L").tobytes()]
    drawn = [alpha[p] != 0 or (mask is not None and not mask[i]) for i, p in enumerate(pixels)]
    covered = [False] * (width * height)
    frames = atlas["frames"]
    if sorted(f["entry"] for f in frames.values()) != selected:
        failures.append("%s: frames for entries %s, not %s" % (name, sorted(f["entry"] for f in frames.values()),
                                                               selected))
    rects = []
    for frame_name, frame in frames.items():
        number = frame["entry"]
        want = pictures[number]
        r = frame["frame"]
        x0, y0, w, h = r["x"], r["y"], r["w"], r["h"]
        if frame_name != "pic%04d.png" % number or frame["rotated"] or frame["trimmed"] or \
                frame["sourceSize"] != {"w": w, "h": h} or \
                frame["spriteSourceSize"] != {"x": 0, "y": 0, "w": w, "h": h} or \
                (w, h) != (want["width"], want["height"]):
            failures.append("%s: frame %s: %s" % (name, frame_name, frame))
            continue
        rects.append((x0, y0, w, h, frame_name))
        indices = bytes.fromhex(want["indices"])
        clear = [m == 255 for m in bytes.fromhex(want["mask"])]
        for y in range(h):
            for x in range(w):
                p = (y0 + y) * width + x0 + x
                covered[p] = True
                i = y * w + x
                if clear[i] == drawn[p] or (not clear[i] and pixels[p] != indices[i]):
                    failures.append("%s: %s (%d, %d): index %d, drawn %s; decoded %d, drawn %s" %
                                    (name, frame_name, x, y, pixels[p], drawn[p], indices[i], not clear[i]))
                    break
    outside = [p for p in range(width * height) if drawn[p] and not covered[p]]
    if outside:
        failures.append("%s: %d pixels drawn outside the frames, the first at %s" %
                        (name, len(outside), divmod(outside[0], width)[::-1]))
    # A transparent pixel between any two frames and round the sheet.
    for i, (x, y, w, h, a) in enumerate(rects):
        if x < 1 or y < 1 or x + w + 1 > width or y + h + 1 > height:
            failures.append("%s: %s touches the sheet's edge" % (name, a))
        for (x2, y2, w2, h2, b) in rects[i + 1:]:
            if x < x2 + w2 + 1 and x2 < x + w + 1 and y < y2 + h2 + 1 and y2 < y + h + 1:
                failures.append("%s: %s and %s have no pixel between them" % (name, a, b))
    return atlas


def bmp_files(pixdump8, folder, dat, palette):
    """The BMP files pixdump8 writes of a pair, by name."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    run([pixdump8, os.path.abspath(dat), os.path.abspath(palette)], folder)
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def recolour_picture(Image, path, mask_path, old, new):
    image = Image.open(path)
    alpha = alpha_of(image)
    mask = None
    if mask_path is not None:
        mask = [v != 0 for v in Image.open(mask_path).convert("L").tobytes()]
    data = bytearray(image.tobytes())
    for i, p in enumerate(data):
        if p == old and alpha[p] != 0 and (mask is None or not mask[i]):
            data[i] = new
    edited = Image.frombytes("P", image.size, bytes(data))
    edited.putpalette(image.getpalette())
    if "transparency" in image.info:
        edited.save(path, transparency=image.info["transparency"])
    else:
        edited.save(path)


def edit_tests(Image, exe, pixdump8, folder, pair, out, atlas, options, failures):
    """The sheet edited, packed, and seen by pixdump8 against the same edit
    made in extract's picture files."""
    base = pair["pair"]
    meta = atlas["meta"]
    palette_file = os.path.join(folder, "kinds.pal")
    # The index drawn by most frames, other than the transparent one.
    counts = {}
    for number, picture in enumerate(pair["pictures"]):
        indices = bytes.fromhex(picture["indices"])
        clear = bytes.fromhex(picture["mask"])
        for i in set(p for p, m in zip(indices, clear) if m == 0):
            counts[i] = counts.get(i, 0) + 1
    old = max((c, i) for i, c in counts.items() if i != meta["transparent"])[1]
    new = next(i for i in range(1, 256) if i not in (old, meta["transparent"]))
    if counts[old] < 2:
        failures.append("%s: no index is drawn in two frames" % out)
        return

    # The sheet, recoloured as an editor's fill of one colour does.
    edited = os.path.join(folder, base + "_edited")
    shutil.rmtree(edited, ignore_errors=True)
    shutil.copytree(out, edited, ignore=shutil.ignore_patterns("new.*"))
    recolour_picture(Image, os.path.join(edited, "sheet.png"),
                     os.path.join(edited, meta["mask"]) if meta["mask"] else None, old, new)
    run([exe, "pack", "-q", "-o", os.path.join(edited, "new"), os.path.join(edited, "sheet.json")], folder)

    # The same edit in extract's picture files, packed from them.
    pictures = os.path.join(folder, base + "_pictures")
    shutil.rmtree(pictures, ignore_errors=True)
    run([exe, "extract", "-q", "-p", "kinds.pal"] + options + ["-o", pictures, base + ".tab"], folder)
    with open(os.path.join(pictures, "pixdump.json")) as f:
        manifest = json.load(f)
    for entry in manifest["entries"]:
        if entry["file"]:
            recolour_picture(Image, os.path.join(pictures, entry["file"]),
                             os.path.join(pictures, entry["mask"]) if entry["mask"] else None, old, new)
    run([exe, "pack", "-q", "-o", os.path.join(pictures, "new"), pictures], folder)

    got = bmp_files(pixdump8, os.path.join(folder, base + "_bmp_sheet"), os.path.join(edited, "new.dat"),
                    palette_file)
    want = bmp_files(pixdump8, os.path.join(folder, base + "_bmp_pictures"), os.path.join(pictures, "new.dat"),
                     palette_file)
    original = bmp_files(pixdump8, os.path.join(folder, base + "_bmp_original"), os.path.join(folder, base + ".dat"),
                         palette_file)
    if got != want:
        failures.append("%s: pixdump8 sees the packed sheet's pictures %s, not those of the pictures edited alike" %
                        (edited, [n for n in got if got.get(n) != want.get(n)]))
    changed = [n for n in got if got[n] != original.get(n)]
    if len(changed) < 2:
        failures.append("%s: the recolour of index %d changed only %s" % (edited, old, changed))

    # A pixel drawn between the first two frames.
    stray = os.path.join(folder, base + "_stray")
    shutil.rmtree(stray, ignore_errors=True)
    shutil.copytree(out, stray, ignore=shutil.ignore_patterns("new.*"))
    sheet = Image.open(os.path.join(stray, "sheet.png"))
    first = min(atlas["frames"].values(), key=lambda f: (f["frame"]["y"], f["frame"]["x"]))["frame"]
    place = (first["x"] + first["w"], first["y"])
    sheet.putpixel(place, new)
    sheet.save(os.path.join(stray, "sheet.png"), transparency=meta["transparent"])
    done = run([exe, "pack", "-o", os.path.join(stray, "new"), os.path.join(stray, "sheet.json")], folder, ok=False)
    expected = "(%d, %d)" % place
    if done.returncode != 1 or "sheet.png" not in done.stderr or expected not in done.stderr or \
            "outside every frame" not in done.stderr:
        failures.append("%s: a pixel at %s outside the frames: exit %d, %r" %
                        (stray, expected, done.returncode, done.stderr))
    if any(n.startswith("new") for n in os.listdir(stray)):
        failures.append("%s: files written although a pixel was refused" % stray)


def main():
    Image = require_pillow()
    exe, pixdump8, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    with open(os.path.join(folder, "expected.json")) as f:
        expected = json.load(f)
    palette = expected["scaled"]
    failures = []
    checked = []
    for pair in expected["pairs"]:
        count = len(pair["pictures"])
        variants = [("", [])]
        if pair["pair"] == "eight":
            # Without the picture of every index: a sheet without a mask.
            variants.append(("_some", ["--pictures", "0-2,4"]))
        for suffix, options in variants:
            base = pair["pair"]
            out = os.path.join(folder, base + "_atlas" + suffix)
            shutil.rmtree(out, ignore_errors=True)
            run([exe, "sheet", "--atlas", "-q", "-p", "kinds.pal"] + options +
                ["-o", os.path.join(out, "sheet.png"), base + ".tab"], folder)
            selected = [0, 1, 2, 4] if options else list(range(count))
            atlas = check_atlas(Image, folder, out, pair["pictures"], selected, palette, failures)
            if atlas is None:
                continue
            checked.append("%s%s (%s)" % (base, suffix, "mask" if atlas["meta"]["mask"] else "tRNS"))
            pixels = ".jty" if atlas["meta"]["kind"] == "jty" else ".dat"
            # What pack makes of extract's picture files: the pair's own
            # bytes where its encoding is pack's (8bpp, JTY), and for 4bpp
            # pairs the same pictures as pack encodes them.
            reference = os.path.join(folder, base + "_reference" + suffix)
            shutil.rmtree(reference, ignore_errors=True)
            run([exe, "extract", "-q", "-p", "kinds.pal"] + options + ["-o", reference, base + ".tab"], folder)
            run([exe, "pack", "-q", "-o", os.path.join(reference, "new"), reference], folder)
            wants = [os.path.join(reference, "new")]
            if atlas["meta"]["kind"] != "4bpp":
                wants.append(os.path.join(folder, base))
            # Untouched, and saved again in true colour: the pair's own bytes.
            saves = [("", None)]
            if not atlas["meta"]["mask"]:
                saves.append(("_rgba", "RGBA"))
            for save, mode in saves:
                target = out + save
                if mode:
                    shutil.rmtree(target, ignore_errors=True)
                    shutil.copytree(out, target, ignore=shutil.ignore_patterns("new.*"))
                    Image.open(os.path.join(target, "sheet.png")).convert(mode).save(os.path.join(target, "sheet.png"))
                run([exe, "pack", "-q", "--force", "-o", os.path.join(target, "new"),
                     os.path.join(target, "sheet.json")], folder)
                for want in wants:
                    for ext in (".tab", pixels):
                        if not filecmp.cmp(want + ext, os.path.join(target, "new" + ext), shallow=False):
                            failures.append("%s: new%s differs from %s%s" % (target, ext, want, ext))
            if base == "eight":
                edit_tests(Image, exe, pixdump8, folder, pair, out, atlas, options, failures)
    for want in ("eight (mask)", "eight_some (tRNS)", "four (tRNS)"):
        if want not in checked:
            failures.append("no atlas of the kind %s was checked" % want)
    for failure in failures:
        print(failure)
    if not failures:
        print("every atlas reads back in Pillow as decoded and packs back: %s" % ", ".join(checked))
    sys.exit(1 if failures else 0)


main()
