// The words the pair drivers and their sinks share, for every pixel format:
// what became of a picture, and what a sink asks of one before it is
// decoded. Each driver (the 8bpp pair driver, the 4bpp TAB walk) hands a
// record per picture to a sink with two calls: want(number, entry) first,
// then take(picture).
#ifndef COMMON_PICTURE_SINK_H
#define COMMON_PICTURE_SINK_H

#include <cstddef>
#include <cstdint>

enum PictureStatus : int {
    PICTURE_OK = 0,              // decoded cleanly
    PICTURE_SKIPPED_OFFSET = 1,  // its offset is at or past the end of the pixel file: not decoded
    PICTURE_SKIPPED_SIZE = 2,    // its width or height is 0: not decoded
    PICTURE_LEAK = 3,            // decoded; a run met or passed the right edge (perhaps truncated as well)
    PICTURE_TRUNCATED = 4,       // decoded; its data ran past the end of the pixel file
    PICTURE_NO_MEMORY = 5,       // its buffers could not be had: not decoded, nothing consumed
};

// What want() returns: 0 passes the picture by (not decoded, not counted,
// not reported, not handed to the sink), else PICTURE_DECODE with the parts
// wanted. Decoding alone gives the status and the consumed size, and costs
// least.
enum PictureWant : int {
    PICTURE_DECODE = 1,
    PICTURE_INDICES = 2,  // the palette indices
    PICTURE_MASK = 4,     // the mask: 0 where a pixel was drawn, 255 where transparent
};

// Where a sink wants a picture's indices written, in a buffer of its own (a
// file image being built): row r, 0 the top row, at top + r x stride, its
// width in indices and then `padding` bytes, which the decoder makes 0. The
// stride may be negative: BMP files store the bottom row first.
struct PICTURE_RASTER {
    unsigned char* top = nullptr;
    ptrdiff_t stride = 0;
    uint32_t padding = 0;
};

#endif
