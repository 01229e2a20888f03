// PNG output through libspng: an 8-bit indexed picture with its palette and
// at most one fully transparent index, and a 1-bit grey mask (white is
// transparent) for a picture that needs all 256 indices for colours, each
// built whole in memory; and, for pictures too large to hold twice, a writer
// that takes the rows one by one (indexed, red-green-blue, or with alpha) and
// hands the file's bytes on as they are made.
// The whole-picture writers never filter rows: filters rarely help palette
// indices and cost time.
#ifndef FORMATS_PNG_WRITE_H
#define FORMATS_PNG_WRITE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/picture_image.h"

struct spng_ctx;

namespace pixfmt {

// Result codes of the PNG writers.
enum class PngWriteResult {
    Ok = 0,
    BadSize = 1,       // width or height 0 or over 2^31 - 1; nothing written
    BadArgument = 2,   // a null pixel array, a transparent index outside -1 to 255, or an
                       // unknown compression
    NoMemory = 3,      // memory ran out; nothing written
    LibraryError = 4,  // libspng refused the picture (not expected for valid arguments)
    OutputFailed = 5,  // the row writer's byte sink refused bytes; the file is incomplete
};

// How the rows are compressed. zlib spends about 15 ns a byte on sprite
// pictures at its fastest level, several times the cost of creating their
// files; stored blocks keep writing within twice that cost. Figures for the
// benchmark's 20,000 sprites are in bench/README.md.
enum PngCompression : int {
    PNG_STORED = 0,   // deflate's stored blocks: the fastest; files about 0.96 x the same 8-bit BMP files
    PNG_RUNS = 1,     // zlib level 1 with its run-length strategy: files about 0.26 x the BMP files,
                      // about 5 x the time to encode
    PNG_MATCHES = 2,  // zlib level 1 with its default strategy: finds repeats at any distance (a row
                      // like the one above it) where PNG_RUNS sees only runs of one byte
};

// No index is transparent: the file has no tRNS chunk.
constexpr int kNoTransparentIndex = -1;

// Writes the whole PNG file into `png`, replacing what it held (its capacity
// is kept, so one buffer serves a run of pictures): IHDR 8-bit indexed,
// PLTE of all 256 entries, and, when `transparent_index` is 0 to 255, a tRNS
// chunk that makes that entry fully transparent and every other opaque.
// `index` holds width x height palette indices, top row first; the pixels
// meant to be transparent must hold `transparent_index`.
//   PngWriteResult::Ok, or another PngWriteResult with `png` empty
PngWriteResult write_indexed_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height,
                                 const unsigned char* index, const Rgb256& palette, int transparent_index,
                                 int compression = PNG_STORED);

// Writes a 1-bit grey PNG of the picture's transparency into `png` (as
// write_indexed_png): `transparent` holds width x height bytes, top row
// first, non-zero where the pixel is transparent (written white), 0 where it
// is drawn (black). The decoders' alpha buffers (255 transparent, 0 drawn)
// can be given as they are.
//   PngWriteResult::Ok, or another PngWriteResult with `png` empty
PngWriteResult write_mask_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height,
                              const unsigned char* transparent, int compression = PNG_STORED);

// The pixels of the row writer.
enum PngColourType : int {
    PNG_COLOUR_INDEXED = 0,  // one palette index a pixel
    PNG_COLOUR_RGB = 1,      // red, green, blue, a byte each
    PNG_COLOUR_RGBA = 2,     // red, green, blue, alpha (0 transparent, 255 opaque), a byte each
};

// The filter the row writer gives every row. Where most bytes repeat the
// pixel on their left or the row above, a filter turns them into runs of
// zeros that the run-length strategy compresses at its fastest.
enum PngRowFilter : int {
    PNG_FILTER_ROWS_NONE = 0,
    PNG_FILTER_ROWS_SUB = 1,     // each byte less the same byte of the pixel on its left
    PNG_FILTER_ROWS_UP = 2,      // each byte less the byte above it
    PNG_FILTER_ROWS_SUB_UP = 3,  // per row the one of the two that libspng judges smaller
};

struct PngRowHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int colour = PNG_COLOUR_INDEXED;              // a PngColourType
    Rgb256 palette{};                             // PNG_COLOUR_INDEXED: the 256 entries of PLTE
    int transparent_index = kNoTransparentIndex;  // PNG_COLOUR_INDEXED: as write_indexed_png
    int compression = PNG_RUNS;                   // a PngCompression
    int filter = PNG_FILTER_ROWS_NONE;            // a PngRowFilter
};

// Receives the file's bytes as the row writer makes them: returns 0 to go on,
// anything else to stop the writing (PngWriteResult::OutputFailed).
using PngByteSink = int (*)(void* user, const unsigned char* bytes, size_t length);

// A PngByteSink that appends to the std::vector<unsigned char> `user` points to.
int append_png_bytes(void* user, const unsigned char* bytes, size_t length);

// A PNG file being written row by row. The rows are compressed as they come,
// so only a few rows' worth of memory is held, whatever the picture's size.
struct PngRowEncoderFree {
    void operator()(spng_ctx* ctx) const;
};

struct PngRowWriter {
    std::unique_ptr<spng_ctx, PngRowEncoderFree> ctx;
    size_t row_bytes = 0;
    uint32_t rows_left = 0;
    PngByteSink sink = nullptr;
    void* user = nullptr;
    bool sink_failed = false;
    PngWriteResult result = PngWriteResult::Ok;  // the first failure; every later call returns it
};

// Starts the file: the signature, IHDR, PLTE and tRNS reach the sink.
//   PngWriteResult::Ok; PngWriteResult::BadSize, PngWriteResult::BadArgument (an unknown colour
//   type, filter or compression, a transparent index outside -1 to 255 or
//   one given for a colour type other than indexed, no sink),
//   PngWriteResult::NoMemory, PngWriteResult::LibraryError, PngWriteResult::OutputFailed
PngWriteResult png_rows_begin(PngRowWriter* writer, const PngRowHeader& header, PngByteSink sink, void* user);

// Adds the next row, top row first: width x 1, 3 or 4 bytes as the colour
// type says. The last row also ends the file (IEND).
//   PngWriteResult::Ok; PngWriteResult::BadArgument (no row, a row after the last, or a
//   writer that was never begun), PngWriteResult::NoMemory, PngWriteResult::OutputFailed,
//   PngWriteResult::LibraryError, or the failure of an earlier call
PngWriteResult png_rows_put(PngRowWriter* writer, const unsigned char* row);

// A short English phrase for a PngWriteResult, for messages: "out of memory".
const char* png_write_result_text(PngWriteResult result);

}  // namespace pixfmt

#endif
