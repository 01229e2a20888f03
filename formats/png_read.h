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
enum PngReadResult : int {
    PNG_READ_OK = 0,
    PNG_READ_NOT_PNG = 1,             // the data do not start with the PNG signature
    PNG_READ_TRUNCATED = 2,           // the data end before the picture or before IEND's type
    PNG_READ_CORRUPT = 3,             // a damaged or invalid chunk: CRC, length, order, header field,
                                      // palette, zlib stream, row filter
    PNG_READ_TOO_LARGE = 4,           // width or height over the caller's limits
    PNG_READ_CHUNK_TOO_LARGE = 5,     // an ancillary chunk (text, profile) unpacks to more than its file's
                                      // length allows
    PNG_READ_TRUE_COLOUR = 6,         // red-green-blue pixels (with or without alpha), not palette indices
    PNG_READ_GREY = 7,                // grey pixels (with or without alpha) where palette indices are wanted
    PNG_READ_NOT_GREY = 8,            // palette, colour or alpha channel where a grey mask is wanted
    PNG_READ_INDEX_PAST_PALETTE = 9,  // a pixel holds an index at or past the palette's last entry
    PNG_READ_PARTIAL_ALPHA = 10,      // read whole, but a tRNS entry is neither 0 nor 255 (see `alpha`)
    PNG_READ_MASK_GREY_LEVEL = 11,    // read whole, but a mask pixel is neither black nor white; levels at or
                                      // above the middle count as white
    PNG_READ_NO_MEMORY = 12,          // memory ran out
};

// Reads an indexed PNG from `data` (`size` bytes). On PNG_READ_OK and
// PNG_READ_PARTIAL_ALPHA `image` holds the picture: one index per pixel
// whatever the file's bit depth, the PLTE's entries (`colours` of them), and
// per entry the tRNS opacity (255 for entries past the tRNS chunk or without
// one). The caller decides whether a partly transparent entry is acceptable.
// On any other result `image` is left empty (0 x 0, no pixels).
int read_indexed_png(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits);

// Reads a grey PNG of any bit depth (1, 2, 4, 8, 16) without alpha as a
// mask: white is transparent, black drawn; a tRNS chunk is ignored. On
// PNG_READ_OK and PNG_READ_MASK_GREY_LEVEL `mask` holds the picture; on any
// other result it is left empty.
int read_mask_png(MaskImage& mask, const unsigned char* data, size_t size, const ReadLimits& limits);

// A short English phrase for a PngReadResult, for messages: "true colour,
// not palette indices".
const char* png_read_result_text(int result);

}  // namespace pixfmt

#endif
