// The walks on the gallery page of a level sprite pair: for each group whose
// pictures the sprite lookup's pickers find (those pixdump animate
// animates), its walk in every direction -4 to 4, played by the page's own
// script from the picture files extract wrote, with the frames of
// level_animation.h: the group's largest size, each picture at the bottom
// centre, mirrored whole where the lookup flips it, at twice its size. The
// walks are a part of their own above the pictures, played only near the
// view.
#ifndef TOOLS_PIXDUMP_PREVIEW_GALLERY_WALKS_H
#define TOOLS_PIXDUMP_PREVIEW_GALLERY_WALKS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/actordump/levsprites.h"
#include "tools/pixdump/preview/gallery.h"
#include "tools/pixdump/preview/level_animation.h"

namespace preview {

// The page shows the walks of this many groups at most, and says how many
// more there are: a table of a million overlapping groups must not make a
// page of gigabytes.
constexpr size_t kMaxGalleryWalks = 1000;

struct GalleryWalkFrame {
    std::string file;  // the picture's file, relative to the page; empty where none was written
    std::string mask;  // its mask file; empty for none
    uint32_t width = 0;
    uint32_t height = 0;
};

struct GalleryWalk {
    uint32_t group = 0;
    uint32_t first = 0;  // the group's pictures, first to end - 1
    uint32_t end = 0;
    uint32_t width = 0;  // the frames' size: the group's largest picture file
    uint32_t height = 0;
    std::array<std::vector<GalleryWalkFrame>, kDirections> frames;  // by direction + 4
    std::array<bool, kDirections> flip{};
};

// The walks of the groups of `table` (the pair has `count` entries) whose
// pictures the pickers find and of which the page shows at least one
// picture; `entries` are the page's cards, in number order.
// `*more` receives the count of such groups past kMaxGalleryWalks.
//   false: out of memory (`walks` empty)
bool plan_gallery_walks(const LEVSPRITESINF& table, uint32_t count, const std::vector<GalleryEntry>& entries,
                        std::vector<GalleryWalk>* walks, size_t* more);

// The walks' styles, for the page's head (where it has walks). May throw
// std::bad_alloc.
void append_gallery_walks_style(std::string* page);

// The walks' part of the page and its script; nothing for no walks. May
// throw std::bad_alloc.
void append_gallery_walks(std::string* page, const std::vector<GalleryWalk>& walks, size_t more);

}  // namespace preview

#endif
