#!/usr/bin/env python3
"""The walks on the gallery page of a level sprite pair, in headless
Chromium: pixdump extract --gallery wrote <folder>/index.html and the
picture files beside it.

  gallery_walks_browser.py <folder> <groups>

<groups> lists the groups whose walks the page must show, "1,2,3". Checked:
  - one row per group, in order, each with 9 directions;
  - the page plays them at 10 frames a second, and they move once in
    view: in every direction two screenshots a frame apart differ (the
    page's timer is held and called by the check, one frame at a time),
    and each shows the picture the page's script put there at twice its
    size, standing at the bottom centre of the box (mirrored for
    directions 0 to 3), exactly the file's colours, over the checkerboard
    where it is transparent (or its mask file, a frame's fourth part, is white);
  - nothing was fetched from anywhere but the folder.

Exit codes: 0 all as expected, 1 a difference, 77 Chromium, its driver,
Selenium or Pillow missing (skipped; 1 on CI, where they are installed)."""
import io
import os
import pathlib
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gallery_browser import report, run_in_browser  # noqa: E402

CHECKER = ((255, 255, 255), (204, 204, 204))


def shown_frame(driver, box):
    """The file, size and place the script gave the box's picture."""
    return driver.execute_script("""
        var box = arguments[0], img = box.querySelector('img');
        var outer = box.getBoundingClientRect(), inner = img.getBoundingClientRect();
        return [img.hidden ? '' : img.getAttribute('src'), img.complete, img.style.transform,
                inner.left - outer.left - box.clientLeft, inner.top - outer.top - box.clientTop,
                box.clientWidth, box.clientHeight];""", box)


def wanted_picture(Image, folder, src, mask, flip):
    with Image.open(os.path.join(folder, urllib.parse.unquote(src))) as source:
        picture = source.convert("RGBA")
    if mask:
        with Image.open(os.path.join(folder, urllib.parse.unquote(mask))) as mask_file:
            white = mask_file.convert("L")
        for y in range(picture.size[1]):
            for x in range(picture.size[0]):
                if white.getpixel((x, y)) == 255:
                    picture.putpixel((x, y), (0, 0, 0, 0))
    return picture.transpose(Image.Transpose.FLIP_LEFT_RIGHT) if flip else picture


def check_shot(Image, folder, box_facts, frames, w, h, flip, shot, name):
    """Differences between the screenshot of a box and the frame its picture
    must make: the picture doubled at the bottom centre, mirrored whole."""
    src, complete, transform, left, top, box_w, box_h = box_facts
    failures = []
    if (box_w, box_h) != (2 * w, 2 * h):
        return [f"{name}: box {box_w} x {box_h}, wanted {2 * w} x {2 * h}"]
    frame = next((f for f in frames if f[0] == src), None)
    if src and frame is None:
        return [f"{name}: shows {src!r}, none of its frames"]
    if src and not complete:
        return [f"{name}: {src} not loaded"]
    picture = wanted_picture(Image, folder, src, frame[3] if len(frame) > 3 else None, flip) if src else None
    if picture is not None:
        pw, ph = picture.size
        want_left = (w - pw) // 2
        if flip:
            want_left = w - pw - want_left
        if (left, top) != (2 * want_left, 2 * (h - ph)):
            failures.append(f"{name}: {src} at {left}, {top}, wanted {2 * want_left}, {2 * (h - ph)}")
            return failures
        if (transform == "scaleX(-1)") != flip:
            failures.append(f"{name}: transform {transform!r}")
    wrong = 0
    for y in range(2 * h):
        for x in range(2 * w):
            got = shot.getpixel((x, y))
            px, py = x // 2 - (left // 2), y // 2 - (top // 2)
            if picture is not None and 0 <= px < picture.size[0] and 0 <= py < picture.size[1]:
                r, g, b, a = picture.getpixel((px, py))
                ok = got == (r, g, b) if a == 255 else got in CHECKER
            else:
                ok = got in CHECKER
            wrong += not ok
    if wrong:
        failures.append(f"{name}: {wrong} screenshot pixels differ from {src or 'an empty frame'}")
    return failures


# The page's timers are taken over before it loads: its script's interval
# is recorded, not run, and the check calls it, one frame at a time, so
# that each screenshot is of a known frame however slow the machine.
HOLD_TIMERS = """
window.heldIntervals = [];
window.setInterval = function (callback, ms) { window.heldIntervals.push([callback, ms]); return 0; };
"""

# One tick of the page's walks, then once the box's picture is decoded and
# drawn, done.
TICK = """
var box = arguments[0], done = arguments[arguments.length - 1];
window.heldIntervals.forEach(function (interval) { interval[0](); });
var img = box.querySelector('img');
var drawn = function () { requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); }); };
if (img.hidden || !img.getAttribute('src')) drawn(); else img.decode().then(drawn, drawn);
"""


def check(folder, groups, driver):
    from PIL import Image
    from selenium.webdriver.common.by import By
    failures = []
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOLD_TIMERS})
    driver.get(pathlib.Path(folder, "index.html").resolve().as_uri())
    driver.set_script_timeout(10)
    intervals = driver.execute_script("return window.heldIntervals.map(function (i) { return i[1]; });")
    if intervals != [100]:
        failures.append(f"the page's timers: {intervals}, wanted one of 100 ms (10 frames a second)")
    rows = driver.find_elements(By.CSS_SELECTOR, "#walks .walk")
    found = [int(r.get_attribute("data-group")) for r in rows]
    if found != groups:
        failures.append(f"walks of groups {found}, wanted {groups}")
    for row in rows:
        group = row.get_attribute("data-group")
        boxes = row.find_elements(By.CSS_SELECTOR, ".walk-dir")
        if len(boxes) != 9:
            failures.append(f"group {group}: {len(boxes)} directions")
            continue
        for a, box in enumerate(boxes):
            name = f"group {group} direction {a}"
            frames = [f.split(" ") for f in box.get_attribute("data-frames").split("|")]
            w, h = int(box.get_attribute("data-w")), int(box.get_attribute("data-h"))
            flip = box.get_attribute("data-flip") == "1"
            if flip != (a < 4):
                failures.append(f"{name}: flip {flip}")
            driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", box)
            # The walks near the view play: this one once it is seen.
            deadline = time.time() + 5
            while not driver.execute_script("return !!arguments[0].walk && arguments[0].walk.near;", box) \
                    and time.time() < deadline:
                time.sleep(0.02)
            shots = []
            for moment in range(2):
                driver.execute_async_script(TICK, box)
                facts = shown_frame(driver, box)
                shot = Image.open(io.BytesIO(box.screenshot_as_png)).convert("RGB")
                shots.append((facts, shot))
                failures += check_shot(Image, folder, facts, frames, w, h, flip, shot, f"{name} shot {moment}")
            if shots[0][1].tobytes() == shots[1][1].tobytes():
                failures.append(f"{name}: two screenshots a frame apart are the same ({shots[0][0][0]}, "
                                f"{shots[1][0][0]})")

    fetched = driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
    root = pathlib.Path(folder).resolve().as_uri() + "/"
    strays = [url for url in fetched if not url.startswith(root)]
    if strays:
        failures.append(f"fetched from elsewhere: {strays}")
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    folder, groups = sys.argv[1], [int(g) for g in sys.argv[2].split(",")]
    failures = run_in_browser(lambda driver: check(folder, groups, driver))
    return report(failures, f"walks of {len(groups)} groups, 9 directions each, seen moving in Chromium")


if __name__ == "__main__":
    sys.exit(main())
