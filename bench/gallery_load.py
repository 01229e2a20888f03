#!/usr/bin/env python3
"""How fast a gallery page opens in headless Chromium: each page is loaded
`runs` times, each time in a fresh browser (so that no picture comes from a
cache), and the medians are printed:

  - "dom": the page parsed (DOMContentLoaded), in milliseconds from the
    start of the navigation;
  - "screen": every picture that stands in the first screen (1600 x 1200)
    loaded and a frame drawn after it: what the user sees as the page shown;
  - "load": the load event, which waits for every picture the page fetches
    before it;
  - "fetched": the pictures loaded when the load event has ended.

  gallery_load.py [--runs N] PAGE.html ...

Chromium and its driver are found as tests/gallery_browser.py finds them."""
import argparse
import os
import pathlib
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
import gallery_browser  # noqa: E402

# Run in the page before its own script: a frame-by-frame check, from the
# page's parse on, of whether every picture in the first screen has loaded.
WATCH = """
window.__shown = null;
document.addEventListener('DOMContentLoaded', function () {
  function check() {
    var images = document.images, height = window.innerHeight, width = window.innerWidth;
    for (var i = 0; i < images.length; ++i) {
      var box = images[i].getBoundingClientRect();
      if (box.top >= height) break;
      if (box.bottom > 0 && box.left < width && !(images[i].complete && images[i].naturalWidth > 0)) {
        requestAnimationFrame(check);
        return;
      }
    }
    requestAnimationFrame(function () { window.__shown = performance.now(); });
  }
  requestAnimationFrame(check);
});
"""


def measure(page):
    with tempfile.TemporaryDirectory(prefix="pixdump-gallery-bench-") as profile:
        driver = gallery_browser.start_browser(profile)
        try:
            driver.set_page_load_timeout(300)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
            driver.get(pathlib.Path(page).resolve().as_uri())
            driver.set_script_timeout(300)
            return driver.execute_async_script("""
                var done = arguments[arguments.length - 1];
                (function wait() {
                  if (window.__shown === null || performance.timing.loadEventEnd === 0) {
                    setTimeout(wait, 5);
                    return;
                  }
                  var t = performance.timing, start = t.navigationStart;
                  done({dom: t.domContentLoadedEventEnd - start,
                        screen: window.__shown + performance.timeOrigin - start,
                        load: t.loadEventEnd - start,
                        fetched: Array.prototype.filter.call(document.images, function (img) {
                          return img.naturalWidth > 0; }).length,
                        pictures: document.images.length});
                })();""")
        finally:
            driver.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    print(f"{'page':<40} {'pictures':>8} {'dom ms':>8} {'screen ms':>10} {'load ms':>9} {'fetched':>8}")
    for page in args.pages:
        runs = [measure(page) for _ in range(args.runs)]
        median = {key: statistics.median(run[key] for run in runs) for key in ("dom", "screen", "load", "fetched")}
        print(f"{os.sep.join(pathlib.Path(page).parts[-2:]):<40} {runs[0]['pictures']:>8} {median['dom']:>8.0f} "
              f"{median['screen']:>10.0f} {median['load']:>9.0f} {median['fetched']:>8.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
