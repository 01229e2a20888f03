#include "tools/pixdump/preview/gallery.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "common/output_file.h"
#include "tools/pixdump/preview/gallery_walks.h"
#include "tools/pixdump/preview/html_text.h"

namespace preview {

namespace {

// Transparent pixels show the checkerboard behind the picture, in squares of
// four of its pixels at twice its size. A picture that draws every colour
// has no index left for its transparent pixels: its mask file, white where
// they are, hides them, and the checkerboard stands behind it on its link,
// which the mask does not cover.
const char kHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src 'self' file:; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

const char kStyle[] = R"(</title>
<style>
body { margin: 0; font: 13px/1.4 sans-serif; background: #282830; color: #e0e0e0; }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; gap: 12px; align-items: center;
         padding: 8px 12px; background: #1e1e26; border-bottom: 1px solid #444; }
header a { color: #9cf; }
#filter { font: inherit; width: 22em; padding: 3px 6px; }
main { padding: 12px 12px 2px; }
main section { display: flex; flex-wrap: wrap; column-gap: 10px; align-items: flex-end; content-visibility: auto; }
main section:not(:has(> figure:not([hidden]))) { display: none; }
figure { margin: 0 0 10px; padding: 6px; background: #32323c; border: 1px solid #484850; border-radius: 3px; }
figure[hidden] { display: none; }
figure[data-s="leak"], figure[data-s="truncated"] { border-color: #f00; }
figure img { display: block; image-rendering: pixelated;
             background: repeating-conic-gradient(#fff 0 25%, #ccc 0 50%) 0 0 / 16px 16px; }
figure a.masked { display: block; width: fit-content;
                  background: repeating-conic-gradient(#fff 0 25%, #ccc 0 50%) 0 0 / 16px 16px; }
figure a.masked img { background: none; }
svg.mask { position: absolute; width: 0; height: 0; }
svg.mask image { image-rendering: pixelated; }
figure .none { width: 32px; height: 32px; border: 1px dashed #888; }
figcaption { margin-top: 4px; font-size: 11px; white-space: nowrap; }
figcaption b { font-weight: normal; color: #aaa; }
figure[data-s="leak"] b, figure[data-s="truncated"] b { color: #f66; }
</style>
)";

// After the head's styles (and the walks', where the page has walks).
const char kBody[] = R"(</head>
<body>
<header><strong>)";

// The cards stand in sections of kSectionCards, which the browser lays out
// and draws only near the screen (content-visibility), at their estimated
// height until then; a section's pictures are fetched when it comes within
// a screen of the view, so that a page of 20,000 pictures opens about as
// fast as one of 200.
constexpr size_t kSectionCards = 100;

const char kLazyScript[] = R"(<script>
(function () {
  var sections = document.querySelectorAll('main section');
  function fetch(section) {
    var images = section.querySelectorAll('img[data-src]');
    for (var i = 0; i < images.length; ++i) {
      if (images[i].dataset.mask) images[i].style.maskImage = pixdumpMask(images[i].dataset.mask);
      images[i].src = images[i].dataset.src;
    }
  }
  if (!window.IntersectionObserver) return sections.forEach(fetch);
  var near = new IntersectionObserver(function (changes) {
    changes.forEach(function (change) {
      if (!change.isIntersecting) return;
      near.unobserve(change.target);
      fetch(change.target);
    });
  }, { rootMargin: '100% 0px' });
  sections.forEach(function (section) { near.observe(section); });
})();
</script>
)";

// A picture's mask file drawn as an SVG mask of the page: a CSS mask-image
// of a file is fetched with CORS, which a page opened from the disk is
// refused. pixdumpMask(url) gives the mask-image of the mask file at url,
// its SVG mask made once; the mask's white is transparent, so the filter
// takes white to black and black to white.
const char kMasks[] = R"(<svg id="masks" class="mask" aria-hidden="true">
<filter id="pixdump-unmask" color-interpolation-filters="sRGB" x="0" y="0" width="1" height="1">
<feComponentTransfer><feFuncR type="table" tableValues="1 0"/><feFuncG type="table" tableValues="1 0"/>
<feFuncB type="table" tableValues="1 0"/></feComponentTransfer></filter></svg>
<script>
var pixdumpMask = (function () {
  var masks = document.getElementById('masks'), ns = masks.namespaceURI, made = Object.create(null), count = 0;
  return function (url) {
    if (!made[url]) {
      var mask = document.createElementNS(ns, 'mask'), image = document.createElementNS(ns, 'image');
      mask.id = 'pixdump-mask-' + count++;
      mask.setAttribute('maskContentUnits', 'objectBoundingBox');
      [['x', 0], ['y', 0], ['width', 1], ['height', 1]].forEach(function (a) { mask.setAttribute(a[0], a[1]); });
      [['href', url], ['width', 1], ['height', 1], ['preserveAspectRatio', 'none'],
       ['filter', 'url(#pixdump-unmask)']].forEach(function (a) { image.setAttribute(a[0], a[1]); });
      mask.appendChild(image);
      masks.appendChild(mask);
      made[url] = 'url(#' + mask.id + ')';
    }
    return made[url];
  };
})();
</script>
)";

// Numbers and ranges narrow the page to those numbers; words to the
// statuses that begin with them ("damaged": leak and truncated).
const char kScript[] = R"(</main>
<script>
(function () {
  var box = document.getElementById('filter');
  var count = document.getElementById('count');
  var cards = document.querySelectorAll('main figure');
  function parse(text) {
    var filter = { ranges: [], words: [] };
    text.toLowerCase().split(/[\s,]+/).forEach(function (token) {
      var range = /^(\d*)-(\d*)$/.exec(token);
      if (/^\d+$/.test(token)) filter.ranges.push([+token, +token]);
      else if (range && (range[1] || range[2]))
        filter.ranges.push([range[1] ? +range[1] : 0, range[2] ? +range[2] : Infinity]);
      else if (token) filter.words.push(token);
    });
    return filter;
  }
  function shown(filter, card) {
    var number = +card.dataset.n, status = card.dataset.s;
    if (filter.ranges.length && !filter.ranges.some(function (r) { return number >= r[0] && number <= r[1]; }))
      return false;
    return !filter.words.length || filter.words.some(function (word) {
      return status.indexOf(word) === 0 || (word === 'damaged' && (status === 'leak' || status === 'truncated'));
    });
  }
  function apply() {
    var filter = parse(box.value), visible = 0;
    for (var i = 0; i < cards.length; ++i) {
      cards[i].hidden = !shown(filter, cards[i]);
      if (!cards[i].hidden) ++visible;
    }
    count.textContent = visible + ' of ' + cards.length + ' shown';
  }
  box.addEventListener('input', apply);
  apply();
})();
</script>
</body>
</html>
)";

// Under 200 bytes an entry: the page of a large pair stays small beside its
// pictures and costs little time to write.
void append_entry(std::string* page, const GalleryEntry& e)
{
    char text[96];
    snprintf(text, sizeof text, "<figure data-n=\"%" PRIu32 "\" data-s=\"", e.number);
    *page += text;
    append_escaped(page, e.status);
    *page += "\">";
    if (e.file.empty()) {
        *page += "<div class=\"none\"></div>";
    } else {
        std::string url;
        append_url(&url, e.file);
        *page += "<a href=\"";
        append_escaped(page, url);
        *page += e.mask.empty() ? "\"><img data-src=\"" : "\" class=\"masked\"><img data-src=\"";
        append_escaped(page, url);
        if (!e.mask.empty()) {
            // Letters, digits and "-._~/" and %XX alone: nothing that ends
            // the script's quoted url("...").
            std::string mask_url;
            append_url(&mask_url, e.mask);
            *page += "\" data-mask=\"";
            append_escaped(page, mask_url);
        }
        snprintf(text, sizeof text, "\" width=\"%" PRIu64 "\" height=\"%" PRIu64 "\" alt=\"\"></a>",
                 uint64_t{e.width} * 2, uint64_t{e.height} * 2);
        *page += text;
    }
    // "·" and "×" in UTF-8.
    if (e.offset >= 0)
        snprintf(text, sizeof text, "<figcaption>%" PRIu32 " \u00b7 %" PRIu32 "\u00d7%" PRIu32 " \u00b7 0x%" PRIx64,
                 e.number, e.width, e.height, uint64_t(e.offset));
    else
        snprintf(text, sizeof text, "<figcaption>%" PRIu32 " \u00b7 %" PRIu32 "\u00d7%" PRIu32 " \u00b7 %" PRId64,
                 e.number, e.width, e.height, e.offset);
    *page += text;
    *page += " \u00b7 <b>";
    append_escaped(page, e.status);
    *page += "</b></figcaption></figure>\n";
}

uint64_t digits(uint64_t value, uint64_t base)
{
    uint64_t n = 1;
    for (; value >= base; value /= base)
        ++n;
    return n;
}

// The caption's width: "N · W×H · 0xOFFSET · status" in 11-pixel sans
// serif, about 4.7 pixels a character.
uint64_t caption_width(const GalleryEntry& e)
{
    const uint64_t offset =
        e.offset >= 0 ? 2 + digits(uint64_t(e.offset), 16) : 1 + digits(uint64_t(-(e.offset + 1)) + 1, 10);
    const uint64_t characters =
        digits(e.number, 10) + digits(e.width, 10) + digits(e.height, 10) + offset + e.status.size() + 10;
    return characters * 47 / 10 + 1;
}

// About the height the cards first to last take in a window 1600 pixels
// wide: cards of the picture's size twice over or its caption's width,
// the caption under the picture, packed into rows.
uint64_t section_height(const std::vector<GalleryEntry>& entries, size_t first, size_t last)
{
    constexpr uint64_t kRowWidth = 1560, kGap = 10, kFrame = 14, kCaption = 20;
    uint64_t height = 0, row_width = 0, row_height = 0;
    for (size_t i = first; i < last; ++i) {
        const GalleryEntry& e = entries[i];
        const uint64_t picture_width = e.file.empty() ? 34 : uint64_t{e.width} * 2;
        const uint64_t picture_height = e.file.empty() ? 34 : uint64_t{e.height} * 2;
        const uint64_t width = std::max(picture_width, caption_width(e)) + kFrame;
        const uint64_t card_height = picture_height + kFrame + kCaption + kGap;
        if (row_width > 0 && row_width + kGap + width > kRowWidth) {
            height += row_height;
            row_width = 0;
            row_height = 0;
        }
        row_width += (row_width > 0 ? kGap : 0) + width;
        row_height = std::max(row_height, card_height);
    }
    return height + row_height;
}

void append_cards(std::string* page, const std::vector<GalleryEntry>& entries)
{
    for (size_t first = 0; first < entries.size(); first += kSectionCards) {
        const size_t last = std::min(entries.size(), first + kSectionCards);
        *page += "<section style=\"contain-intrinsic-size: auto " +
                 std::to_string(section_height(entries, first, last)) + "px\">\n";
        for (size_t i = first; i < last; ++i)
            append_entry(page, entries[i]);
        *page += "</section>\n";
    }
}

void build(const std::vector<GalleryEntry>& entries, const std::string& title, const std::string& manifest,
           std::string* page, const std::vector<GalleryWalk>* walks, size_t more_walks)
{
    page->clear();
    page->reserve(sizeof kHead + sizeof kStyle + sizeof kBody + sizeof kLazyScript + sizeof kScript + 6 * title.size() +
                  512 + entries.size() * 181);
    *page += kHead;
    append_escaped(page, title);
    *page += kStyle;
    if (walks != nullptr && !walks->empty())
        append_gallery_walks_style(page);
    *page += kBody;
    append_escaped(page, title);
    *page +=
        "</strong>\n<input id=\"filter\" type=\"search\" placeholder=\"numbers, ranges, statuses: 10-20, 42, damaged\""
        " aria-label=\"Filter by number or status\" autofocus>\n<span id=\"count\"></span>\n";
    if (!manifest.empty()) {
        std::string url;
        append_url(&url, manifest);
        *page += "<a href=\"";
        append_escaped(page, url);
        *page += "\">";
        append_escaped(page, manifest);
        *page += "</a>\n";
    }
    *page += "</header>\n";
    // Before the walks, whose frames may have masks too.
    if (std::any_of(entries.begin(), entries.end(), [](const GalleryEntry& e) { return !e.mask.empty(); }))
        *page += kMasks;
    if (walks != nullptr)
        append_gallery_walks(page, *walks, more_walks);
    *page += "<main>\n";
    append_cards(page, entries);
    *page += kLazyScript;
    *page += kScript;
}

}  // namespace

GalleryResult build_gallery_page(const std::vector<GalleryEntry>& entries, const std::string& title,
                                 const std::string& manifest, std::string* page, const std::vector<GalleryWalk>* walks,
                                 size_t more_walks)
{
    try {
        build(entries, title, manifest, page, walks, more_walks);
    } catch (const std::bad_alloc&) {
        page->clear();
        return GalleryResult::NoMemory;
    } catch (const std::length_error&) {
        page->clear();
        return GalleryResult::NoMemory;
    }
    return GalleryResult::Ok;
}

GalleryResult write_gallery_page(const std::string& path, const std::vector<GalleryEntry>& entries,
                                 const std::string& title, const std::string& manifest, int* error,
                                 const std::vector<GalleryWalk>* walks, size_t more_walks)
{
    *error = 0;
    std::string page;
    const GalleryResult result = build_gallery_page(entries, title, manifest, &page, walks, more_walks);
    if (result != GalleryResult::Ok)
        return result;
    if (save_output_file(path, page.data(), page.size(), OUTPUT_REPLACE, error) != OUTPUT_OK)
        return GalleryResult::CannotWrite;
    return GalleryResult::Ok;
}

}  // namespace preview
