// PNG output through libspng: an 8-bit indexed picture with its palette and
// at most one fully transparent index, and a 1-bit grey mask (white is
// transparent) for a picture that needs all 256 indices for colours.
// Rows are never filtered: filters rarely help palette indices and cost time.
#ifndef FORMATS_PNG_WRITE_H
#define FORMATS_PNG_WRITE_H

#include <cstdint>
#include <vector>

#include "formats/picture_image.h"

namespace pixfmt {

// Result codes of the PNG writers.
enum PngWriteResult : int {
    PNG_WRITE_OK = 0,
    PNG_WRITE_BAD_SIZE = 1,       // width or height 0 or over 2^31 - 1; nothing written
    PNG_WRITE_BAD_ARGUMENT = 2,   // a null pixel array, a transparent index outside -1 to 255, or an
                                  // unknown compression
    PNG_WRITE_NO_MEMORY = 3,      // memory ran out; nothing written
    PNG_WRITE_LIBRARY_ERROR = 4,  // libspng refused the picture (not expected for valid arguments)
};

// How the rows are compressed. zlib spends about 15 ns a byte on sprite
// pictures at its fastest level, several times the cost of creating their
// files; stored blocks keep writing within twice that cost. Figures for the
// benchmark's 20,000 sprites are in the README.
enum PngCompression : int {
    PNG_STORED = 0,  // deflate's stored blocks: the fastest; files about 0.96 x the same 8-bit BMP files
    PNG_RUNS = 1,    // zlib level 1 with its run-length strategy: files about 0.26 x the BMP files,
                     // about 5 x the time to encode
};

// No index is transparent: the file has no tRNS chunk.
constexpr int kNoTransparentIndex = -1;

// Writes the whole PNG file into `png`, replacing what it held (its capacity
// is kept, so one buffer serves a run of pictures): IHDR 8-bit indexed,
// PLTE of all 256 entries, and, when `transparent_index` is 0 to 255, a tRNS
// chunk that makes that entry fully transparent and every other opaque.
// `index` holds width x height palette indices, top row first; the pixels
// meant to be transparent must hold `transparent_index`.
//   PNG_WRITE_OK, or another PngWriteResult with `png` empty
int write_indexed_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height, const unsigned char* index,
                      const Rgb256& palette, int transparent_index, int compression = PNG_STORED);

// Writes a 1-bit grey PNG of the picture's transparency into `png` (as
// write_indexed_png): `transparent` holds width x height bytes, top row
// first, non-zero where the pixel is transparent (written white), 0 where it
// is drawn (black). The decoders' alpha buffers (255 transparent, 0 drawn)
// can be given as they are.
//   PNG_WRITE_OK, or another PngWriteResult with `png` empty
int write_mask_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height,
                   const unsigned char* transparent, int compression = PNG_STORED);

// A short English phrase for a PngWriteResult, for messages: "out of memory".
const char* png_write_result_text(int result);

}  // namespace pixfmt

#endif
