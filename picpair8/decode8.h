// The 8bpp decoder with its options: which parts of the picture to produce,
// and the stretch index that crosses long stretches without stepping. The
// library's read_dat_image_idx is this decoder producing both parts.
#ifndef PICPAIR8_DECODE8_H
#define PICPAIR8_DECODE8_H

#include <cstdint>

#include "common/entry_status.h"
#include "common/picture_sink.h"
#include "picpair8/picpair8.h"
#include "picpair8/stretch_index.h"

// The parts a caller wants; 0 measures only (the result and the consumed size).
enum DecodeParts : int {
    DECODE_INDICES = 1,  // the palette indices, into image->data
    DECODE_MASK = 2,     // the transparency mask, into image->alpha
};

// Decodes the picture at `off` of `datf`. Sets the image's width and height
// and sizes each part asked for to width x height bytes, reusing what the
// buffer already holds; the parts not asked for are left as they are (image
// may be null when none is asked for). With `indices` given, the indices go
// there instead of into image->data, which is then left as it is.
// `stretches` is an index over datf's data. Returns what read_dat_image_idx
// returns: 0, DECODE_LEAK and DECODE_TRUNCATED, or DECODE_NO_MEMORY alone,
// with *consumed 0 and both buffers emptied, when a part cannot be sized.
int decode8_picture(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                    uint32_t height, int parts, STRETCH_INDEX* stretches, const PICTURE_RASTER* indices);

// decode8_picture, with the number of pixels the runs drew in *drawn_total
// (the others are transparent; nothing there after DECODE_NO_MEMORY). A
// function of its own, so that a decoding without the count pays nothing
// for it.
int decode8_picture_counted(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                            uint32_t height, int parts, STRETCH_INDEX* stretches, const PICTURE_RASTER* indices,
                            uint64_t* drawn_total);

// Whether a drawn pixel of a decoded picture holds 0, the index its
// transparent pixels hold, from its indices (rows as `indices` lays them
// out) and the number of pixels drawn: more pixels hold 0 than are
// transparent.
bool decode8_zero_drawn(const PICTURE_RASTER& indices, uint32_t width, uint32_t height, uint64_t drawn_total);

// What a result of decode8_picture (or read_dat_image_idx) makes of the
// entry: DECODE_NO_MEMORY NoMemory, a DECODE_LEAK bit Leak (truncated or
// not), a DECODE_TRUNCATED bit Truncated, 0 Ok.
entry::Status entry_status_of_decode(int result);

#endif
