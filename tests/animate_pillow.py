#!/usr/bin/env python3
"""pixdump animate's GIF files read by Pillow, frame by frame, against the
pictures that pixdump extract writes of the same pair (read by Pillow too)
and the sprite lookup's pickers as the game defines them:

  walking, frame counter f of direction d (-4 to 4):
      picture first + 6 |d| + f mod 6
  dropping: first + 30 + 3 v + (0 1 2 1 0)[f mod 5], v = 1 for -2 <= d <= 1
  mirrored left to right for d < 0; animation A = d + 4

  animate_pillow.py <pixdump> <folder>

<folder> holds level.tab/.dat/.inf/.pal as animate_fixture writes them.
Checked: the exact set of files and the messages of a run; each file's
frame count, size, loop, delay, disposal (to the background: nothing of a
frame shows through the next) and transparency; each frame's pixels equal
to the picture the lookup selects, standing at the bottom centre of a frame
of the group's largest size (mirrored whole where it flips); --scale and
--fps; too short groups, conflicts and --force.

Exit codes: 0 all agree, 1 a difference, 77 Pillow is missing (skipped; 1
on CI)."""
import os
import shutil
import subprocess
import sys

from pillow_needed import require_pillow

GROUPS = {1: (5, 41), 2: (41, 77), 3: (77, 113)}
DIGITS = 2


def picks(first, motion, direction):
    flip = direction < 0
    if motion == "walk":
        return [(first + 6 * abs(direction) + f % 6, flip) for f in range(6)]
    view = 1 if -2 <= direction <= 1 else 0
    return [(first + 30 + 3 * view + (0, 1, 2, 1, 0)[f % 5], flip) for f in range(5)]


def load_pictures(Image, folder):
    """number -> (width, height, [(index, transparent)] row by row), from
    extract's PNG files; None where it wrote none."""
    pictures = {}
    for number in range(113):
        path = os.path.join(folder, "pic%04d.png" % number)
        if not os.path.exists(path):
            pictures[number] = None
            continue
        with Image.open(path) as image:
            trns = image.info.get("transparency")
            pixels = list(image.tobytes())
            cleared = -1 if trns is None else trns
            pictures[number] = (image.size[0], image.size[1], [(p, p == cleared) for p in pixels])
    return pictures


def expected_frame(pictures, number, flip, width, height):
    """(index, transparent) per pixel of the frame, top row first."""
    frame = [(0, True)] * (width * height)
    picture = pictures[number]
    if picture is None:
        return frame
    w, h, pixels = picture
    left = (width - w) // 2
    for y in range(h):
        for x in range(w):
            frame[(height - h + y) * width + left + x] = pixels[y * w + x]
    if flip:
        frame = [frame[y * width + width - 1 - x] for y in range(height) for x in range(width)]
    return frame


def frame_transparency(Image, GifImagePlugin, path):
    """Each frame's own transparent index and palette: read with the frames
    kept indexed."""
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
    found = []
    with Image.open(path) as image:
        for n in range(image.n_frames):
            image.seek(n)
            # Pillow keeps the first frame's index in info; the later frames'
            # go to their decoder's arguments (-1 for none).
            trns = image.info.get("transparency") if n == 0 else image.tile[0][3][2]
            found.append((None if trns == -1 else trns, image.getpalette()[:768]))
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_FIRST
    return found


def check_file(Image, GifImagePlugin, path, pictures, group, motion, direction, palette, scale, delay, failures):
    name = os.path.basename(path)
    first, end = GROUPS[group]
    used = [n for m in ("walk", "drop") for d in range(-4, 5) for n, _ in picks(first, m, d)]
    width = max(pictures[n][0] for n in used if pictures[n])
    height = max(pictures[n][1] for n in used if pictures[n])
    frames = [expected_frame(pictures, n, flip, width, height) for n, flip in picks(first, motion, direction)]
    drawn = [{i for i, clear in f if not clear} for f in frames]
    union = set().union(*drawn)
    shared = 0 if 0 not in union else min((i for i in range(256) if i not in union), default=None)
    transparencies = frame_transparency(Image, GifImagePlugin, path)
    with Image.open(path) as image:
        if image.n_frames != len(frames):
            failures.append("%s: %d frames, wanted %d" % (name, image.n_frames, len(frames)))
            return
        if image.size != (width * scale, height * scale):
            failures.append("%s: size %s, wanted %s" % (name, image.size, (width * scale, height * scale)))
            return
        if image.info.get("loop") != 0:
            failures.append("%s: loop %r, wanted 0 (for ever)" % (name, image.info.get("loop")))
        for n, want in enumerate(frames):
            image.seek(n)
            where = "%s frame %d" % (name, n)
            if image.info.get("duration") != delay * 10:
                failures.append("%s: %r ms, wanted %d" % (where, image.info.get("duration"), delay * 10))
            if image.disposal_method != 2:
                failures.append("%s: disposal %d, wanted 2 (to the background)" % (where, image.disposal_method))
            trns, frame_palette = transparencies[n]
            if frame_palette != palette:
                failures.append("%s: palette differs" % where)
            full = len(drawn[n]) == 256 and any(clear for _, clear in want)
            if shared is not None:
                wanted_trns = shared
            elif full or not any(clear for _, clear in want):
                wanted_trns = None
            else:
                wanted_trns = 0 if 0 not in drawn[n] else min(i for i in range(256) if i not in drawn[n])
            if trns != wanted_trns:
                failures.append("%s: transparency %r, wanted %r" % (where, trns, wanted_trns))
            # After a frame without a transparent index, Pillow fills the
            # disposed frame with the screen's background colour where
            # browsers clear it: either way nothing of that frame shows.
            after_opaque = n > 0 and transparencies[n - 1][0] is None
            background = tuple(palette[3 * image.info.get("background", 0):3 * image.info.get("background", 0) + 3])
            got = image.convert("RGBA").tobytes()
            wrong = 0
            for y in range(height * scale):
                for x in range(width * scale):
                    index, clear = want[(y // scale) * width + x // scale]
                    pixel = tuple(got[4 * (y * width * scale + x):4 * (y * width * scale + x) + 4])
                    if clear and not full:
                        ok = pixel[3] == 0 or after_opaque and pixel == background + (255,)
                    else:
                        colour = tuple(palette[3 * (0 if clear else index):3 * (0 if clear else index) + 3])
                        ok = pixel == colour + (255,)
                    wrong += not ok
            if wrong:
                failures.append("%s: %d pixels differ from picture %d%s" % (
                    where, wrong, picks(first, motion, direction)[n][0],
                    " mirrored" if direction < 0 else ""))


def all_names(groups):
    return sorted("group%0*d-%s-%d.gif" % (DIGITS, g, m, a) for g in groups for m in ("walk", "drop")
                  for a in range(9))


def run(exe, folder, args):
    done = subprocess.run([exe] + args, cwd=folder, capture_output=True, text=True)
    return done.returncode, done.stderr


def main():
    Image = require_pillow()
    from PIL import GifImagePlugin
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    failures = []
    for sub in ("pics", "anim", "big"):
        shutil.rmtree(os.path.join(folder, sub), ignore_errors=True)
    subprocess.run([exe, "extract", "-q", "-o", "pics", "level"], cwd=folder, check=True)
    pictures = load_pictures(Image, os.path.join(folder, "pics"))
    with Image.open(os.path.join(folder, "pics", "pic0005.png")) as image:
        palette = image.getpalette()[:768]

    code, err = run(exe, folder, ["animate", "-o", "anim", "level"])
    want_err = [
        "pixdump: level.inf: group 0: 5 pictures (0 to 4), 36 needed: left out",
        "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out",
        "pixdump: 54 animations of 3 groups to write into anim, at most 216 KiB",
        "pixdump: anim/group02-drop-0.gif: frame 2 (picture 73) draws all 256 colours: "
        "its transparent pixels are drawn in colour 0",
        "pixdump: anim/group02-drop-1.gif: frame 2 (picture 73) draws all 256 colours: "
        "its transparent pixels are drawn in colour 0",
        "pixdump: anim/group02-drop-6.gif: frame 2 (picture 73) draws all 256 colours: "
        "its transparent pixels are drawn in colour 0",
        "pixdump: anim/group02-drop-7.gif: frame 2 (picture 73) draws all 256 colours: "
        "its transparent pixels are drawn in colour 0",
        "pixdump: anim/group02-drop-8.gif: frame 2 (picture 73) draws all 256 colours: "
        "its transparent pixels are drawn in colour 0",
        "pixdump: level.dat: group 3: picture 84 has no pixels (skipped): its frames are empty",
        "pixdump: 54 animations of 3 groups written into anim; 2 groups with fewer pictures left out",
    ]
    if code != 0 or err.splitlines() != want_err:
        failures.append("animate: exit code %d, messages:\n%s" % (code, err))
    names = sorted(os.listdir(os.path.join(folder, "anim")))
    if names != all_names(GROUPS):
        failures.append("animate wrote %s" % names)
    for name in names:
        group, motion, a = int(name[5:7]), name[8:12], int(name[13])
        check_file(Image, GifImagePlugin, os.path.join(folder, "anim", name), pictures, group, motion, a - 4, palette, 1, 10,
                   failures)

    code, err = run(exe, folder, ["animate", "-q", "-o", "big", "--groups", "1", "--scale", "3", "--fps", "25",
                                  "level"])
    if code != 0 or err:
        failures.append("animate --scale 3 --fps 25: exit code %d, messages:\n%s" % (code, err))
    for name in sorted(os.listdir(os.path.join(folder, "big"))):
        check_file(Image, GifImagePlugin, os.path.join(folder, "big", name), pictures, 1, name[8:12], int(name[13]) - 4, palette,
                   3, 4, failures)

    # A group too short, named or not: said by number, also under -q, and
    # left out (the first run here finds its files there already).
    cases = [
        (["animate", "-q", "-o", "anim", "level"], 0,
         ["pixdump: level.inf: group 0: 5 pictures (0 to 4), 36 needed: left out",
          "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out",
          "pixdump: level.dat: group 3: picture 84 has no pixels (skipped): its frames are empty"]),
        (["animate", "-o", "anim", "--groups", "0,4", "level"], 1,
         ["pixdump: level.inf: group 0: 5 pictures (0 to 4), 36 needed: left out",
          "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out",
          "pixdump: level.inf: none of the groups selected holds the 36 walking and dropping pictures"]),
        (["animate", "-o", "anim", "--groups", "5-9", "level"], 1,
         ["pixdump: level.inf: --groups 5-9 selects no group: the table has 5 groups, 0 to 4"]),
        (["animate", "-o", "anim", "--groups", "4-9", "level"], 1,
         ["pixdump: level.inf: --groups 4-9: the table has 5 groups, 0 to 4; the numbers past 4 are left out",
          "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out",
          "pixdump: level.inf: none of the groups selected holds the 36 walking and dropping pictures"]),
        (["animate", "-o", "anim", "--fps", "60", "level"], 2,
         ["pixdump: --fps: 60 is outside 0.1 to 50 frames a second; see 'pixdump --help'"]),
        # The same files again: done already, none written; other bytes
        # under a name (another --fps): refused, none replaced.
        (["animate", "-o", "anim", "--groups", "0-1", "level"], 0,
         ["pixdump: level.inf: group 0: 5 pictures (0 to 4), 36 needed: left out",
          "pixdump: 18 animations of 1 group to write into anim, at most 72 KiB",
          "pixdump: the animations of 1 group were there already in anim"]),
        # The whole first run again: its closing line counts the groups
        # left out as the first run's did.
        (["animate", "-o", "anim", "level"], 0,
         ["pixdump: level.inf: group 0: 5 pictures (0 to 4), 36 needed: left out",
          "pixdump: level.inf: group 4: 0 pictures, 36 needed: left out",
          "pixdump: 54 animations of 3 groups to write into anim, at most 216 KiB",
          "pixdump: level.dat: group 3: picture 84 has no pixels (skipped): its frames are empty",
          "pixdump: the animations of 3 groups were there already in anim; 2 groups with fewer pictures left out"]),
        (["animate", "-o", "anim", "--groups", "1", "--fps", "20", "level"], 1,
         ["pixdump: 18 animations of 1 group to write into anim, at most 72 KiB",
          "pixdump: anim/group01-walk-0.gif: already exists: use --force to replace it"]),
    ]
    before = {n: open(os.path.join(folder, "anim", n), "rb").read() for n in names}
    os.utime(os.path.join(folder, "anim", names[0]), (1, 1))
    for args, want_code, want_lines in cases:
        code, err = run(exe, folder, args)
        if code != want_code or err.splitlines() != want_lines:
            failures.append("%s: exit code %d, messages:\n%s" % (" ".join(args), code, err))
    if os.stat(os.path.join(folder, "anim", names[0])).st_mtime != 1:
        failures.append("a run without --force replaced %s" % names[0])
    code, err = run(exe, folder, ["animate", "-q", "--force", "-o", "anim", "--groups", "1", "level"])
    after = sorted(os.listdir(os.path.join(folder, "anim")))
    if code != 0 or err or after != names or os.stat(os.path.join(folder, "anim", names[0])).st_mtime == 1:
        failures.append("--force: exit code %d, files %s, messages:\n%s" % (code, after, err))
    if any(open(os.path.join(folder, "anim", n), "rb").read() != before[n] for n in names):
        failures.append("--force wrote other bytes than the first run")

    for failure in failures:
        print(failure)
    print("%d GIF files read by Pillow, %d differences" % (len(names) + 18, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
