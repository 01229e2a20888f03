// The words the pair drivers and their sinks share, for every pixel format:
// what a sink asks of a picture before it is decoded, and where it wants
// the indices; what became of the picture is an entry::Status
// (common/entry_status.h). Each driver (the 8bpp pair driver, the 4bpp TAB walk) hands a
// record per picture to a sink with two calls: want(number, entry) first,
// then take(picture).
#ifndef COMMON_PICTURE_SINK_H
#define COMMON_PICTURE_SINK_H

#include <cstddef>
#include <cstdint>

#include "common/entry_status.h"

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
