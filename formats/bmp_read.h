// Input of BMP files: 8-bit palettised ones, as the tools write them (a
// BITMAPINFOHEADER, a 256-entry colour table, rows bottom-up, each padded to
// a multiple of 4 bytes) and as editors save them (a shorter colour table,
// top-down rows given by a negative height, a V4 or V5 header, RLE8 rows);
// and the true-colour ones editors save (24 and 32 bits a pixel), read as
// their colours. Every field is checked against the length of the data
// before anything is allocated or read.
#ifndef FORMATS_BMP_READ_H
#define FORMATS_BMP_READ_H

#include <cstddef>

#include "formats/picture_image.h"

namespace pixfmt {

// Result codes of read_bmp8. Each names what is wrong with the file.
enum class BmpReadResult {
    Ok = 0,
    NotBmp = 1,          // the data do not start with "BM"
    Truncated = 2,       // the data end inside the headers, the colour table or the rows
    HeaderKind = 3,      // an information header other than BITMAPINFOHEADER and its V2 to V5
                         // successors (an OS/2 header, say)
    BadHeader = 4,       // an impossible field: planes other than 1, width 0 or below, height 0,
                         // a colour table of over 256 entries, pixels that overlap the table
    Not8bit = 5,         // other than 8 bits per pixel
    Rle = 6,             // run-length encoded rows other than 8-bit bottom-up ones (BI_RLE4;
                         // BI_RLE8 with a negative height)
    Compressed = 7,      // any other compression or bit-field layout
    TooLarge = 8,        // width or height over the caller's limits
    IndexPastTable = 9,  // a pixel holds an index at or past the colour table's last entry
    NoMemory = 10,       // memory ran out
    Bits = 11,           // read_rgba_bmp: neither 8, 24 nor 32 bits per pixel
};

// The width and height of the BMP file at `data` (`size` bytes) as its
// headers give them, its rows not read: BmpReadResult::Ok with *width and
// *height set, or the fault of its headers (of 8, 24 or 32 bits a pixel).
BmpReadResult read_bmp_size(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height);

// Reads an 8-bit BMP file from `data` (`size` bytes). On BmpReadResult::Ok
// `image` holds the picture, top row first, with the colour table's entries
// (`colours` of them) as red, green, blue, every entry opaque. On any other
// result `image` is left empty (0 x 0, no pixels).
BmpReadResult read_bmp8(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits);

// Reads a BMP file of 8, 24 or 32 bits per pixel as a viewer shows it: red,
// green, blue and alpha per pixel, top row first. 8-bit pixels take their
// colour table entry; 24-bit ones and 32-bit ones stored as BI_RGB are
// opaque (the fourth byte is reserved); 32-bit ones stored as BI_BITFIELDS
// with byte-aligned masks take their alpha from the alpha mask's byte when
// the header gives one. On BmpReadResult::Ok `image` holds the picture; on any
// other result (BmpReadResult::Not8bit never comes from it) it is left empty.
BmpReadResult read_rgba_bmp(RgbaImage& image, const unsigned char* data, size_t size, const ReadLimits& limits);

// A short English phrase for a BmpReadResult, for messages:
// "run-length encoded rows, which are not read".
const char* bmp_read_result_text(BmpReadResult result);

}  // namespace pixfmt

#endif
