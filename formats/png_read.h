// PNG input through libspng, for pictures that come back from editors:
// indexed pictures of any bit depth (1, 2, 4, 8; interlaced or not) with
// their palette and tRNS opacity, and grey masks (white is transparent).
// The bytes are untrusted: libspng's image and chunk limits are set before
// anything is decoded, and no buffer is allocated beyond what the caller's
// size limits and the length of the data can justify.
#ifndef FORMATS_PNG_READ_H
#define FORMATS_PNG_READ_H

#include <cstddef>

#include "formats/picture_image.h"

namespace pixfmt {

// Result codes of the PNG readers. Each names what is wrong with the file.
enum class PngReadResult {
    Ok = 0,
    NotPng = 1,            // the data do not start with the PNG signature
    Truncated = 2,         // the data end before the picture or before IEND's type
    Corrupt = 3,           // a damaged or invalid chunk: CRC, length, order, header field,
                           // palette, zlib stream, row filter
    TooLarge = 4,          // width or height over the caller's limits
    ChunkTooLarge = 5,     // an ancillary chunk (text, profile) unpacks to more than its file's
                           // length allows
    TrueColour = 6,        // red-green-blue pixels (with or without alpha), not palette indices
    Grey = 7,              // grey pixels (with or without alpha) where palette indices are wanted
    NotGrey = 8,           // palette, colour or alpha channel where a grey mask is wanted
    IndexPastPalette = 9,  // a pixel holds an index at or past the palette's last entry
    PartialAlpha = 10,     // read whole, but a tRNS entry is neither 0 nor 255 (see `alpha`)
    MaskGreyLevel = 11,    // read whole, but a mask pixel is neither black nor white; levels at or
                           // above the middle count as white
    NoMemory = 12,         // memory ran out
};

// Reads an indexed PNG from `data` (`size` bytes). On PngReadResult::Ok and
// PngReadResult::PartialAlpha `image` holds the picture: one index per pixel
// whatever the file's bit depth, the PLTE's entries (`colours` of them), and
// per entry the tRNS opacity (255 for entries past the tRNS chunk or without
// one). The caller decides whether a partly transparent entry is acceptable.
// On any other result `image` is left empty (0 x 0, no pixels).
PngReadResult read_indexed_png(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits);

// Reads a grey PNG of any bit depth (1, 2, 4, 8, 16) without alpha as a
// mask: white is transparent, black drawn; a tRNS chunk is ignored. On
// PngReadResult::Ok and PngReadResult::MaskGreyLevel `mask` holds the picture; on any
// other result it is left empty.
PngReadResult read_mask_png(MaskImage& mask, const unsigned char* data, size_t size, const ReadLimits& limits);

// Reads a PNG of any colour type and bit depth as a viewer shows it: 8-bit
// red, green, blue and alpha per pixel, palette and tRNS applied (16-bit
// samples keep their high byte). On PngReadResult::Ok `image` holds the picture;
// on any other result (PngReadResult::TrueColour, PngReadResult::Grey, PngReadResult::NotGrey,
// PngReadResult::IndexPastPalette, PngReadResult::PartialAlpha, PngReadResult::MaskGreyLevel
// never come from it) it is left empty.
PngReadResult read_rgba_png(RgbaImage& image, const unsigned char* data, size_t size, const ReadLimits& limits);

// The width and height the PNG file at `data` (`size` bytes) gives in its
// header, no row decoded: PngReadResult::Ok with *width and *height set, or
// the fault of its signature or header.
PngReadResult read_png_size(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height);

// A short English phrase for a PngReadResult, for messages: "true colour,
// not palette indices".
const char* png_read_result_text(PngReadResult result);

}  // namespace pixfmt

#endif
