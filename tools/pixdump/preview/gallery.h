// The gallery page: one self-contained HTML file (its style and script
// inside it, nothing fetched from anywhere) that shows every extracted
// picture at its size, scaled up twice with nearest-neighbour sampling, with
// its number, size, offset and status and a link to its file (a picture
// with a mask file drawn through its mask, as the sheet draws it), and a filter
// box that narrows the page to numbers and ranges ("10-20, 42, 300-") and
// statuses ("leak", "damaged" for leak and truncated, "skipped"). The
// browser lays out the cards and fetches their pictures only near the view,
// so that a page of 20,000 pictures opens about as fast as one of 200.
#ifndef TOOLS_PIXDUMP_PREVIEW_GALLERY_H
#define TOOLS_PIXDUMP_PREVIEW_GALLERY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace preview {

struct GalleryWalk;  // gallery_walks.h

// The page's name beside the pictures.
constexpr char kGalleryName[] = "index.html";

struct GalleryEntry {
    uint32_t number = 0;
    std::string file;    // the picture's file, relative to the page; empty where none was written
    std::string mask;    // its mask file (white where transparent), relative to the page; empty for none
    uint32_t width = 0;  // the file's picture size
    uint32_t height = 0;
    int64_t offset = 0;  // in the data file; shown in hexadecimal, a negative one in decimal
    std::string status;  // "ok", "leak", "truncated", "skipped", "empty", "end"
};

// Result codes of the gallery writers.
enum class GalleryResult {
    Ok,
    NoMemory,
    CannotWrite,  // the page could not be created or written (*error holds errno); nothing is left
};

// The page for `entries`, in their order, into `page`. `title` heads it (the
// pair's name); `manifest`, when not empty, is linked from its head.
// `walks`, when given, go above the pictures (gallery_walks.h), with
// `more_walks` groups said to be left out.
//   GalleryResult::Ok, GalleryResult::NoMemory
GalleryResult build_gallery_page(const std::vector<GalleryEntry>& entries, const std::string& title,
                                 const std::string& manifest, std::string* page,
                                 const std::vector<GalleryWalk>* walks = nullptr, size_t more_walks = 0);

// build_gallery_page into the file `path`, written under a temporary name
// and renamed into place (common/output_file.h).
//   GalleryResult::Ok, GalleryResult::NoMemory, GalleryResult::CannotWrite
GalleryResult write_gallery_page(const std::string& path, const std::vector<GalleryEntry>& entries,
                                 const std::string& title, const std::string& manifest, int* error,
                                 const std::vector<GalleryWalk>* walks = nullptr, size_t more_walks = 0);

}  // namespace preview

#endif
