#!/usr/bin/env python3
"""The top page of a game folder's extraction in a real browser: headless
Chromium loads <out>/index.html from the disk and the check reads its DOM.

  game_gallery_browser.py <out>

Every pair folder under <out> (a folder with pixdump.json) must be shown
once, in the order of its path, as a contact sheet of its first pictures
(at most 24, as pixdump.json lists them), each loaded at the file's size as
Pillow reads it, under a link to the pair's own index.html; following that
link opens the pair's gallery page. Nothing may be fetched from anywhere but
<out>. Exit codes: 0 all as expected, 1 a difference, 77 Chromium, its
driver, Selenium or Pillow missing (skipped; 1 on CI)."""
import json
import os
import pathlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gallery_browser import report, run_in_browser  # noqa: E402

SHEET = 24


def expected_pairs(out):
    pairs = []
    for manifest in sorted(out.rglob("pixdump.json")):
        folder = manifest.parent.relative_to(out).as_posix()
        if any(part.startswith(".") for part in folder.split("/")):
            continue
        entries = json.loads(manifest.read_text())["entries"]
        files = [e["file"] for e in entries if e["file"]]
        pairs.append((folder, files[:SHEET]))
    return pairs


def check(out, driver):
    from PIL import Image

    failures = []
    page = out / "index.html"
    driver.get(page.as_uri())
    driver.execute_script("window.scrollTo(0, document.body.scrollHeight);")
    driver.execute_async_script(
        "var done = arguments[0];"
        "Promise.all(Array.from(document.images).map(function (i) {"
        "  return i.complete ? 0 : new Promise(function (r) { i.onload = i.onerror = r; }); })).then(done);")
    shown = driver.execute_script(
        "return Array.from(document.querySelectorAll('section')).map(function (s) {"
        "  var a = s.querySelector('a');"
        "  return {pair: s.dataset.pair, href: a.href, images: Array.from(s.querySelectorAll('img')).map("
        "    function (i) { return {src: i.src, complete: i.complete, w: i.naturalWidth, h: i.naturalHeight}; })};"
        "});")
    expected = expected_pairs(out)
    if [s["pair"] for s in shown] != [p for p, _ in expected]:
        failures.append(f"pairs shown {[s['pair'] for s in shown]}, expected {[p for p, _ in expected]}")
    for section, (folder, files) in zip(shown, expected):
        gallery = (out / folder / "index.html").as_uri()
        if section["href"] != gallery:
            failures.append(f"{folder}: links to {section['href']}, not {gallery}")
        srcs = [img["src"] for img in section["images"]]
        wanted = [(out / folder / f).as_uri() for f in files]
        if srcs != wanted:
            failures.append(f"{folder}: sheet shows {srcs}, expected {wanted}")
        for img, name in zip(section["images"], files):
            with Image.open(out / folder / name) as picture:
                size = picture.size
            if not img["complete"] or (img["w"], img["h"]) != size:
                failures.append(f"{folder}/{name}: loaded {img['complete']} at {img['w']} x {img['h']}, "
                                f"the file is {size[0]} x {size[1]}")
    fetched = driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
    inside = out.resolve().as_uri() + "/"
    strays = [url for url in fetched if not url.startswith(inside)]
    if strays:
        failures.append(f"fetched from elsewhere: {strays}")
    if shown:
        driver.find_element("css selector", "section a").click()
        opened = driver.current_url
        title = driver.title
        if opened != shown[0]["href"] or not title:
            failures.append(f"the first link opened {opened} titled {title!r}")
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    out = pathlib.Path(sys.argv[1]).resolve()
    failures = run_in_browser(lambda driver: check(out, driver))
    return report(failures, f"{len(expected_pairs(out))} pairs on the top page in Chromium")


if __name__ == "__main__":
    sys.exit(main())
