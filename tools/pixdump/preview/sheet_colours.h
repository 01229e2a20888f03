// The colours of a contact sheet: the pictures' own, and the sheet's few
// (background, checkerboard, numbers, frames). Where the pictures of a sheet
// leave enough palette entries unused, the sheet is an indexed PNG with its
// colours in those entries (or in entries that already hold them): a third
// of the bytes of red-green-blue to compress. Otherwise it is red-green-blue,
// with alpha where transparency is kept.
#ifndef TOOLS_PIXDUMP_PREVIEW_SHEET_COLOURS_H
#define TOOLS_PIXDUMP_PREVIEW_SHEET_COLOURS_H

#include <array>
#include <cstddef>

#include "formats/picture_image.h"

namespace preview {

// The sheet's own colours.
enum SheetChrome : int {
    SHEET_BACKGROUND = 0,
    SHEET_CHECKER_LIGHT = 1,  // transparent pixels, without --alpha
    SHEET_CHECKER_DARK = 2,
    SHEET_INK = 3,      // the numbers
    SHEET_DAMAGED = 4,  // the ring round a damaged picture
    SHEET_FRAME = 5,    // the ring round a skipped or empty entry
    SHEET_CHROME_COUNT = 6,
};

// Red, green, blue of each SheetChrome.
extern const unsigned char kSheetChromeRgb[SHEET_CHROME_COUNT][3];

// Palette indices that the drawn pixels of a sheet's pictures use.
using UsedIndices = std::array<bool, 256>;

// Marks the indices of the drawn pixels among `pixels`: those of alpha 0,
// or without `alpha` those whose index is not `transparent_index` (-1, or
// anything outside 0 to 255: all).
void mark_drawn_indices(UsedIndices* used, const unsigned char* index, const unsigned char* alpha, size_t pixels,
                        int transparent_index = -1);

struct SheetColours {
    int colour = 0;              // a pixfmt::PngColourType: PNG_COLOUR_INDEXED, _RGB or _RGBA
    bool keep_alpha = false;     // transparent pixels drawn as `transparent`, else as a checkerboard
    unsigned bytes = 1;          // per pixel: 1, 3 or 4
    pixfmt::Rgb256 palette{};    // indexed: the sheet's palette
    int transparent_index = -1;  // indexed with alpha kept: the transparent entry, else -1
    // Each colour as the sheet's pixel bytes (the first `bytes` of four).
    unsigned char picture[256][4] = {};  // a drawn pixel of each palette index
    unsigned char chrome[SHEET_CHROME_COUNT][4] = {};
    unsigned char transparent[4] = {};  // a transparent pixel when alpha is kept
};

// The colours of a sheet whose pictures draw the indices `used`, with the
// pictures' `palette`; `keep_alpha` for transparent pixels left transparent.
void choose_sheet_colours(const pixfmt::Rgb256& palette, const UsedIndices& used, bool keep_alpha,
                          SheetColours* colours);

}  // namespace preview

#endif
