#!/usr/bin/env python3
"""The gallery page in a real browser: headless Chromium loads
<folder>/index.html from the disk and the check reads the page's DOM and
screenshots of its pictures.

  gallery_browser.py [--lazy] <folder> <entries.json>

<entries.json> lists the entries the page must show, as pixdump.json does
(a list, or an object whose "entries" is the list): "number", "file" (null
where none was written), "mask" (a mask file, white where transparent; null
or left out for none) and "status". Checked:
  - one card per entry, in order, with its number and status, and a link to
    its file where it has one;
  - every picture loaded, at its natural size (the file's, read by Pillow),
    drawn at twice that size; its screenshot shows each opaque pixel as a
    2 x 2 square of exactly the file's colour (nearest-neighbour sampling),
    and transparent ones (also those its mask file marks) over the
    checkerboard's white or grey;
  - the filter box: numbers, ranges and status words hide exactly the cards
    they should, and the count says how many are shown;
  - nothing was fetched from anywhere but the folder.
With --lazy, over a page much longer than the screen, only that it fetches
the pictures near the view: the first screen's on opening, not half of
them, and a card's far down once scrolled to or filtered to.

Chromium is found as PIXDUMP_CHROMIUM or `chromium` on PATH, its driver as
PIXDUMP_CHROMEDRIVER or `chromedriver`. Exit codes: 0 all as expected,
1 a difference, 77 Chromium, its driver, Selenium or Pillow missing
(skipped; 1 on CI, where they are installed)."""
import io
import json
import os
import pathlib
import shutil
import socket
import sys
import tempfile


def skip(message):
    print(message)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def find(variable, names):
    given = os.environ.get(variable)
    if given:
        return given if os.path.exists(given) else None
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def start_browser(profile):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("Selenium (python3-selenium) is not installed: the browser check is skipped")
    chromium = find("PIXDUMP_CHROMIUM", ["chromium", "chromium-browser"])
    driver = find("PIXDUMP_CHROMEDRIVER", ["chromedriver"])
    if chromium is None:
        skip("Chromium (chromium) is not installed: the browser check is skipped")
    if driver is None:
        skip("its driver (chromium-driver) is not installed: the browser check is skipped")
    # Selenium reaches the driver at http://localhost:PORT; where the name
    # does not resolve (a chroot or container without /etc/hosts) it only
    # says after 30 seconds that it "can not connect to the Service".
    try:
        socket.getaddrinfo("localhost", None)
    except OSError:
        print("the name localhost does not resolve, and Selenium reaches the driver through it: "
              "add the line '127.0.0.1 localhost' to /etc/hosts")
        sys.exit(1)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 "--force-device-scale-factor=1", "--force-color-profile=srgb", "--window-size=1600,1200",
                 "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=driver), options=options)


def run_in_browser(check):
    """check(driver) in headless Chromium, with a profile of its own that is
    removed after; the checks read the pictures with Pillow, which must be
    there first. Returns the differences check lists."""
    try:
        import PIL  # noqa: F401
    except ImportError:
        skip("Pillow (python3-pil) is not installed: the browser check is skipped")
    with tempfile.TemporaryDirectory(prefix="pixdump-chromium-") as profile:
        driver = start_browser(profile)
        try:
            return check(driver)
        finally:
            driver.quit()


def report(failures, what):
    """Each difference on a line of its own, then what was checked and how
    many differed; the exit code."""
    for failure in failures:
        print(failure)
    print(f"{what}, {len(failures)} differences")
    return 1 if failures else 0


def filter_shows(text, number, status):
    """The page's filter: numbers and ranges ("4", "2-3", "5-", "-9") and
    words (a status's beginning; "damaged" for leak and truncated); a card is
    shown when it matches one of the ranges, if any, and one of the words, if
    any."""
    ranges, words = [], []
    for token in text.lower().replace(",", " ").split():
        if token.isdigit():
            ranges.append((int(token), int(token)))
        elif "-" in token and token.count("-") == 1 and token != "-" and token.replace("-", "").isdigit():
            low, high = token.split("-")
            ranges.append((int(low) if low else 0, int(high) if high else float("inf")))
        else:
            words.append(token)
    if ranges and not any(low <= number <= high for low, high in ranges):
        return False
    return not words or any(status.startswith(w) or (w == "damaged" and status in ("leak", "truncated"))
                            for w in words)


def wait_until_loaded(driver, img):
    """Waits (at most the script timeout) until the picture has its file and
    has loaded or failed to."""
    driver.execute_async_script("""
        var img = arguments[0], done = arguments[arguments.length - 1];
        (function wait() {
          if (!img.getAttribute('src')) { requestAnimationFrame(wait); return; }
          img.decode().catch(function () {}).then(function () { done(); });
        })();""", img)


def check(folder, entries, driver):
    from PIL import Image
    from selenium.webdriver.common.by import By
    failures = []
    page = pathlib.Path(folder, "index.html").resolve()
    driver.get(page.as_uri())
    driver.set_script_timeout(30)
    cards = driver.find_elements(By.CSS_SELECTOR, "main figure")
    if len(cards) != len(entries):
        failures.append(f"{len(cards)} cards for {len(entries)} entries")
    for card, want in zip(cards, entries):
        name = f"entry {want['number']}"
        if card.get_attribute("data-n") != str(want["number"]) or card.get_attribute("data-s") != want["status"]:
            failures.append(f"{name}: card for {card.get_attribute('data-n')} {card.get_attribute('data-s')}")
        caption = card.find_element(By.TAG_NAME, "figcaption").text
        if not caption.startswith(str(want["number"]) + " ") or not caption.endswith(want["status"]):
            failures.append(f"{name}: caption {caption!r}")
        images = card.find_elements(By.TAG_NAME, "img")
        if want["file"] is None:
            if images:
                failures.append(f"{name}: a picture where no file was written")
            continue
        if len(images) != 1:
            failures.append(f"{name}: {len(images)} pictures")
            continue
        img = images[0]
        link = card.find_element(By.TAG_NAME, "a").get_attribute("href")
        if link != pathlib.Path(folder, want["file"]).resolve().as_uri():
            failures.append(f"{name}: links to {link}")
        with Image.open(os.path.join(folder, want["file"])) as source:
            picture = source.convert("RGBA")
        if want.get("mask"):
            with Image.open(os.path.join(folder, want["mask"])) as mask_file:
                mask = mask_file.convert("L")
            for y in range(picture.size[1]):
                for x in range(picture.size[0]):
                    if mask.getpixel((x, y)) == 255:
                        picture.putpixel((x, y), (0, 0, 0, 0))
        # The page fetches a picture when it comes near the view.
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", img)
        wait_until_loaded(driver, img)
        facts = driver.execute_script("""
            var img = arguments[0], box = img.getBoundingClientRect();
            return [img.complete, img.naturalWidth, img.naturalHeight, box.width, box.height,
                    getComputedStyle(img).imageRendering];""", img)
        complete, natural_w, natural_h, shown_w, shown_h, rendering = facts
        if not complete or (natural_w, natural_h) != picture.size:
            failures.append(f"{name}: loaded {complete}, natural size {natural_w} x {natural_h}, "
                            f"the file's {picture.size}")
            continue
        if (shown_w, shown_h) != (2 * natural_w, 2 * natural_h):
            failures.append(f"{name}: shown {shown_w} x {shown_h}")
        if rendering != "pixelated":
            failures.append(f"{name}: image-rendering {rendering}")
        shot = Image.open(io.BytesIO(img.screenshot_as_png)).convert("RGB")
        if shot.size != (2 * natural_w, 2 * natural_h):
            failures.append(f"{name}: screenshot {shot.size}")
            continue
        wrong = 0
        for y in range(shot.size[1]):
            for x in range(shot.size[0]):
                r, g, b, a = picture.getpixel((x // 2, y // 2))
                got = shot.getpixel((x, y))
                if a == 255 and got != (r, g, b) or a == 0 and got not in ((255, 255, 255), (204, 204, 204)):
                    wrong += 1
        if wrong:
            failures.append(f"{name}: {wrong} screenshot pixels differ from the file's, doubled")

    box = driver.find_element(By.ID, "filter")
    count = driver.find_element(By.ID, "count")
    for text in ["", "damaged", "2-3", "4-", "-1", "0,3 7", "skip", "leak 1-", "ok 5-", "nothing"]:
        box.clear()
        if text:
            box.send_keys(text)
        else:
            driver.execute_script("arguments[0].dispatchEvent(new Event('input'));", box)
        shown = [int(c.get_attribute("data-n")) for c in cards if c.is_displayed()]
        wanted = [e["number"] for e in entries if filter_shows(text, e["number"], e["status"])]
        if shown != wanted:
            failures.append(f"filter {text!r}: shows {shown}, wanted {wanted}")
        if count.text != f"{len(wanted)} of {len(entries)} shown":
            failures.append(f"filter {text!r}: the count says {count.text!r}")

    # Only the page and its pictures were loaded, all from the folder.
    fetched = driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
    files = {pathlib.Path(folder, e[key]).resolve().as_uri() for e in entries for key in ("file", "mask")
             if e.get(key)}
    strays = [url for url in fetched if url not in files]
    if strays:
        failures.append(f"fetched from elsewhere: {strays}")
    return failures


def check_lazy(folder, entries, driver):
    """A page longer than the screen fetches only the pictures near the view:
    on opening, those of the first screen and not the last; scrolled to the
    end, or narrowed by the filter to a card far down, that card's too."""
    from PIL import Image
    from selenium.webdriver.common.by import By
    failures = []
    driver.get(pathlib.Path(folder, "index.html").resolve().as_uri())
    driver.set_script_timeout(30)
    with_files = [e for e in entries if e["file"]]
    state = """
        var shown = [], asked = 0, height = window.innerHeight;
        document.querySelectorAll('main img').forEach(function (img) {
          var box = img.getBoundingClientRect();
          if (img.getAttribute('src')) ++asked;
          if (box.height > 0 && box.top < height && box.bottom > 0)
            shown.push([+img.closest('figure').dataset.n, img.complete && img.naturalWidth > 0]);
        });
        return [asked, shown];"""
    # Two frames after the load event: the first screen's pictures asked for.
    driver.execute_async_script("""
        var done = arguments[arguments.length - 1];
        requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });""")
    for img in driver.find_elements(By.CSS_SELECTOR, "main img[src]"):
        wait_until_loaded(driver, img)
    asked, shown = driver.execute_script(state)
    if not shown or shown[0][0] != with_files[0]["number"] or not all(loaded for _, loaded in shown):
        failures.append(f"on opening, the pictures in the first screen: {shown}")
    if not 0 < asked < len(with_files) // 2:
        failures.append(f"on opening, {asked} of {len(with_files)} pictures asked for")

    def loads(number, how):
        img = driver.find_element(By.CSS_SELECTOR, f'main figure[data-n="{number}"] img')
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", img)
        wait_until_loaded(driver, img)
        natural = driver.execute_script("return [arguments[0].naturalWidth, arguments[0].naturalHeight];", img)
        want = next(e for e in with_files if e["number"] == number)
        with Image.open(os.path.join(folder, want["file"])) as source:
            if tuple(natural) != source.size:
                failures.append(f"{how}: picture {number} loaded at {natural}, the file is {source.size}")

    loads(with_files[-1]["number"], "scrolled to the end")
    driver.execute_script("window.scrollTo(0, 0);")
    middle = with_files[len(with_files) // 2]["number"]
    box = driver.find_element(By.ID, "filter")
    box.send_keys(str(middle))
    shown = driver.execute_script("""return Array.from(document.querySelectorAll('main figure'))
        .filter(function (card) { return card.getClientRects().length > 0; })
        .map(function (card) { return card.dataset.n; });""")
    if shown != [str(middle)]:
        failures.append(f"filter {middle}: shows {shown}")
    loads(middle, f"filter {middle}")
    return failures


def main():
    lazy = len(sys.argv) == 4 and sys.argv[1] == "--lazy"
    if len(sys.argv) != 3 and not lazy:
        print(__doc__)
        return 1
    folder, listing = sys.argv[-2], sys.argv[-1]
    entries = json.load(open(listing))
    if isinstance(entries, dict):
        entries = entries["entries"]
    failures = run_in_browser(lambda driver: (check_lazy if lazy else check)(folder, entries, driver))
    pictures = sum(1 for e in entries if e["file"])
    return report(failures, f"{len(entries)} entries, {pictures} pictures, "
                            f"{'lazy loading' if lazy else 'every one'} checked in Chromium")


if __name__ == "__main__":
    sys.exit(main())
