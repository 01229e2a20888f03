/*
 * Plays each level sprite group's walk on the gallery page, one small box for each direction. The
 * plan step has the pickers choose a group's frames, matches them to the page's cards and keeps
 * the walks that have a picture to show. The append steps then turn those walks into HTML whose
 * data attributes hold the frame lists, and the script at the end reads these back and steps them
 * on one shared timer. The plan comes first, the style belongs in the head, and the script follows
 * the boxes it looks up.
 */
#include "tools/pixdump/preview/gallery_walks.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "tools/pixdump/preview/html_text.h"

namespace preview {

namespace {

// Each direction is a box of the frame's size at twice the pictures' size
// over the checkerboard; its picture is placed in it by the script, frame
// after frame, at the walk's pace (10 frames a second, as animate's GIF
// files play).
const char kWalkStyle[] = R"(<style>
#walks { padding: 12px 12px 0; }
#walks summary { margin: 0 0 8px; font-size: 14px; color: #aaa; cursor: pointer; }
.walk { display: flex; flex-wrap: wrap; gap: 8px; align-items: flex-end; margin-bottom: 10px; }
.walk-name { width: 11em; font-size: 11px; }
.walk-dir { position: relative; overflow: hidden; outline: 1px solid #484850;
            background: repeating-conic-gradient(#fff 0 25%, #ccc 0 50%) 0 0 / 16px 16px; }
.walk-dir img { position: absolute; image-rendering: pixelated; }
</style>
)";

// Frames are "file width height" or "file width height mask", apart by
// '|'; a frame without a file shows nothing, one with a mask file is drawn
// through it (pixdumpMask, gallery.cpp). The left edge of a picture w wide in a frame W wide is
// (W - w) / 2 rounded down, or its mirror image W - w - that for a flipped
// one, as the GIF files have it.
const char kWalkScript[] = R"(<script>
(function () {
  var walks = Array.prototype.map.call(document.querySelectorAll('#walks .walk-dir'), function (box) {
    return {
      img: box.querySelector('img'), flip: box.dataset.flip === '1', w: +box.dataset.w, h: +box.dataset.h,
      frames: box.dataset.frames.split('|').map(function (text) {
        var part = text.split(' ');
        return { src: part[0], w: +part[1], h: +part[2], mask: part[3] };
      })
    };
  });
  // Only the walks near the view play, so that a table of many groups does
  // not fetch every picture at once.
  if ('IntersectionObserver' in window) {
    var near = new IntersectionObserver(function (changes) {
      changes.forEach(function (change) {
        var walk = change.target.walk;
        walk.near = change.isIntersecting;
        // Its frames fetched once, all together, so that none shows late.
        if (walk.near && !walk.fetched) {
          walk.fetched = walk.frames.map(function (frame) {
            var img = new Image();
            if (frame.src) img.src = frame.src;
            return img;
          });
        }
      });
    }, { rootMargin: '200px' });
    walks.forEach(function (walk) { walk.img.parentNode.walk = walk; near.observe(walk.img.parentNode); });
  } else {
    walks.forEach(function (walk) { walk.near = true; });
  }
  var tick = 0;
  function show() {
    walks.forEach(function (walk) {
      if (!walk.near) return;
      var frame = walk.frames[tick % walk.frames.length], img = walk.img;
      if (!frame.src) { img.hidden = true; return; }
      var left = Math.floor((walk.w - frame.w) / 2);
      if (walk.flip) left = walk.w - frame.w - left;
      img.style.left = 2 * left + 'px';
      img.style.top = 2 * (walk.h - frame.h) + 'px';
      img.style.transform = walk.flip ? 'scaleX(-1)' : '';
      img.style.maskImage = frame.mask ? pixdumpMask(frame.mask) : '';
      img.width = 2 * frame.w;
      img.height = 2 * frame.h;
      if (img.getAttribute('src') !== frame.src) img.src = frame.src;
      img.hidden = false;
    });
    ++tick;
  }
  show();
  setInterval(show, 100);
})();
</script>
)";

// Binary search, so the entries must be in ascending number order. A card without a file counts as
// not found, which lets callers treat null as nothing to draw. The pointer is into the vector and
// lasts only while that is unchanged.
const GalleryEntry* entry_of(const std::vector<GalleryEntry>& entries, uint32_t number)
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), number,
                                     [](const GalleryEntry& e, uint32_t n) { return e.number < n; });
    // lower_bound gives the first number not below the one asked for: with cards 1, 2 and 5,
    // asking for 3 lands on 5, so the number has to be compared again.
    return at != entries.end() && at->number == number && !at->file.empty() ? &*at : nullptr;
}

// The walk of one group whose pictures the pickers found; false when the
// page shows none of its pictures.
bool plan_walk(const GroupPicks& picks, const std::vector<GalleryEntry>& entries, GalleryWalk* walk)
{
    bool any = false;
    // The size is taken over the drop frames as well as the walk's, though only the walk is shown.
    // It must be complete before the page is written, as the script places every frame against it.
    for (const auto* motion : {&picks.walk, &picks.drop})
        for (const auto& frames : *motion)
            for (const FramePick& pick : frames)
                if (const GalleryEntry* e = entry_of(entries, pick.picture)) {
                    walk->width = std::max(walk->width, e->width);
                    walk->height = std::max(walk->height, e->height);
                }
    for (size_t a = 0; a < kDirections; ++a) {
        for (const FramePick& pick : picks.walk[a]) {
            GalleryWalkFrame frame;
            if (const GalleryEntry* e = entry_of(entries, pick.picture)) {
                frame.file = e->file;
                frame.mask = e->mask;
                frame.width = e->width;
                frame.height = e->height;
                any = true;
            }
            // A pick with no picture file still goes in, as an empty frame, so that the later
            // frames keep their place in the cycle.
            walk->frames[a].push_back(std::move(frame));
            // The box has one flip for all its frames, so the last pick's value stands; a
            // direction without picks stays unflipped.
            walk->flip[a] = pick.flip;
        }
    }
    // Drop pictures alone do not set any, so a group with no walk picture to show is refused even
    // when it has a size.
    return any && walk->width > 0 && walk->height > 0;
}

void append_number(std::string* page, uint64_t number)
{
    *page += std::to_string(number);
}

// Writes the frame list as the script splits it: "a.png 20 30| 0 0" is one picture of 20 by 30,
// then a frame that shows nothing. append_url leaves no space or '|' in a name, so neither
// separator can turn up inside one.
void append_walk(std::string* page, const GalleryWalk& walk)
{
    *page += "<div class=\"walk\" data-group=\"";
    append_number(page, walk.group);
    *page += "\"><span class=\"walk-name\">group ";
    append_number(page, walk.group);
    *page += " \u00b7 pictures ";
    append_number(page, walk.first);
    *page += "\u2013";
    // end is one past the last picture: first 10 and end 18 read as pictures 10–17.
    append_number(page, walk.end - 1);
    *page += "</span>\n";
    for (size_t a = 0; a < kDirections; ++a) {
        *page += "<div class=\"walk-dir\" title=\"direction ";
        append_number(page, a);
        *page += "\" data-w=\"";
        append_number(page, walk.width);
        *page += "\" data-h=\"";
        append_number(page, walk.height);
        *page += "\" data-flip=\"";
        *page += walk.flip[a] ? "1" : "0";
        *page += "\" data-frames=\"";
        // With no frames the attribute is empty; the script's split still yields one frame without
        // a file, and the image stays hidden.
        for (size_t f = 0; f < walk.frames[a].size(); ++f) {
            const GalleryWalkFrame& frame = walk.frames[a][f];
            if (f > 0)
                *page += '|';
            std::string url;
            append_url(&url, frame.file);
            append_escaped(page, url);
            *page += ' ';
            append_number(page, frame.width);
            *page += ' ';
            append_number(page, frame.height);
            if (!frame.mask.empty()) {
                std::string mask_url;
                append_url(&mask_url, frame.mask);
                *page += ' ';
                append_escaped(page, mask_url);
            }
        }
        *page += "\" style=\"width: ";
        // Widened before doubling, so that a large 32-bit size cannot wrap. data-w and data-h stay
        // undoubled because the script doubles the positions itself.
        append_number(page, uint64_t{walk.width} * 2);
        *page += "px; height: ";
        append_number(page, uint64_t{walk.height} * 2);
        *page += "px\"><img alt=\"\" hidden></div>\n";
    }
    *page += "</div>\n";
}

}  // namespace

bool plan_gallery_walks(const LEVSPRITESINF& table, uint32_t count, const std::vector<GalleryEntry>& entries,
                        std::vector<GalleryWalk>* walks, size_t* more)
{
    walks->clear();
    *more = 0;
    try {
        for (uint32_t g = 0; g < table.count; ++g) {
            GalleryWalk walk;
            walk.group = g;
            level_group_range(table, g, count, &walk.first, &walk.end);
            GroupPicks picks;
            const PickResult picked = pick_group_frames(walk.first, walk.end, &picks);
            // Thrown so that the pickers' lack of memory takes the same way out as a failed
            // allocation here.
            if (picked == PickResult::NoMemory)
                throw std::bad_alloc();
            // A group that gives no walk is passed over and does not count towards the limit or
            // *more.
            if (picked != PickResult::Ok || !plan_walk(picks, entries, &walk))
                continue;
            // The loop runs on past the limit to get a true count: 1,250 groups with walks give
            // 1,000 kept and *more 250.
            if (walks->size() >= kMaxGalleryWalks)
                ++*more;
            else
                walks->push_back(std::move(walk));
        }
    } catch (const std::bad_alloc&) {
        walks->clear();
        return false;
    } catch (const std::length_error&) {
        walks->clear();
        return false;
    }
    return true;
}

void append_gallery_walks_style(std::string* page)
{
    *page += kWalkStyle;
}

void append_gallery_walks(std::string* page, const std::vector<GalleryWalk>& walks, size_t more)
{
    // Without walks the script is left out too. Where frames have masks, pixdumpMask must already
    // be defined above this part, since the script may draw its first frame as soon as it is read.
    if (walks.empty())
        return;
    *page += "<details id=\"walks\" open>\n<summary>Walks of the level sprite groups, every direction "
             "(animation A is direction A &minus; 4 of the sprite lookup)</summary>\n";
    for (const GalleryWalk& walk : walks)
        append_walk(page, walk);
    if (more > 0) {
        *page += "<p>and ";
        append_number(page, more);
        *page += " more groups, not shown: pixdump animate --groups writes their animations</p>\n";
    }
    *page += "</details>\n";
    *page += kWalkScript;
}

}  // namespace preview
