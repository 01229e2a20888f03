// A picture as an editor saved it (its colours, as a viewer shows them) taken
// back to a pair's palette indices: each pixel's colour to the entry of the
// palette as the game shows it, alpha 0 transparent, 255 drawn.
//
// Ties: where several entries have the pixel's colour (game palettes often
// hold one colour twice), the pixel keeps the index the original picture had
// there, when that is one of them, else it gets the lowest. A colour the
// palette lacks, and a partly transparent pixel, is refused, or with
// Remap::Nearest taken to the entry nearest by squared red, green, blue
// distance (the same tie rule), drawn when its alpha is 128 or more.
//
// A use:
//   pixfmt::MatchPalette palette{game_colours, 256, -1};
//   pixfmt::Picture picture;
//   pixfmt::MatchReport report;
//   if (pixfmt::match_colours(rgba, palette, original.data(), pixfmt::Remap::None, &picture, &report) ==
//       pixfmt::MatchResult::Ok) ...
#ifndef FORMATS_COLOUR_MATCH_H
#define FORMATS_COLOUR_MATCH_H

#include <cstdint>

#include "formats/picture_image.h"
#include "common/encoded_picture.h"

namespace pixfmt {

// What a colour the palette lacks, or a partly transparent pixel, becomes.
enum class Remap {
    None,     // refused
    Nearest,  // the nearest entry; alpha 128 and above drawn, below transparent
};

// The palette a picture is matched to.
struct MatchPalette {
    Rgb256 colours{};         // as the game shows them: the PAL file's x 4, or on the full range
    unsigned drawable = 256;  // entries 0 to drawable - 1 may be drawn (16 for 4bpp pictures)
    int transparent = -1;     // an entry whose colour marks transparent pixels (a BMP file without a
                              // mask: 0 for 8bpp pictures, 255 for 4bpp ones), matched as the others
                              // are; -1 none
};

enum class MatchResult {
    Ok,                 // every pixel matched (with Remap::Nearest, some perhaps moved: see the report)
    PartlyTransparent,  // Remap::None: a pixel's alpha is neither 0 nor 255
    OutsidePalette,     // Remap::None: a drawn pixel's colour is in no entry that may be drawn
    BadInput,           // the RGBA buffer is not width x height x 4 bytes
    NoMemory,
};

// What the match met. For a refusal, the first pixel at fault (from the top
// left, row by row) and how many there are of its kind.
struct MatchReport {
    uint32_t x = 0, y = 0;
    unsigned char rgba[4] = {0, 0, 0, 0};  // that pixel's colour and alpha
    uint64_t faults = 0;                   // pixels of the refusal's kind
    uint64_t moved = 0;                    // Remap::Nearest: drawn pixels moved to another colour
    uint64_t alpha_decided = 0;            // Remap::Nearest: partly transparent pixels made drawn or not
};

// Matches `image` to `palette`. `original` is the original picture's index
// at each pixel (width x height, top row first; the transparent entry, or 0,
// where it was transparent), or null when there is none: ties then take the
// lowest entry. On MatchResult::Ok *picture holds the indices (0 under
// transparent pixels, as are the pixels of the transparent entry); on any
// other result it is left empty. *report is filled either way.
MatchResult match_colours(const RgbaImage& image, const MatchPalette& palette, const unsigned char* original,
                          Remap remap, Picture* picture, MatchReport* report);

// The colours an indexed picture shows: its palette and per-entry opacity
// applied, pixel by pixel.
//   false: out of memory (*rgba left empty)
bool indexed_to_rgba(const IndexedImage& image, RgbaImage* rgba);

// Whether the palette has two entries that may be drawn (or the
// transparent one) with one colour: the only case in which ties arise and
// the original picture is needed.
bool palette_has_ties(const MatchPalette& palette);

}  // namespace pixfmt

#endif
