// The one sink shape of every pixel format: the 8bpp pair driver and the
// 4bpp walk each meet the entries of a TAB in order and hand each to a
// PICTURE_SINK, with the same calls and the same records:
//
//   begin(count)                 once, before the first entry
//   want(entry)                  what is wanted of it: 0 passes it by
//   indices_raster(entry, w, h)  where its indices go, right before decoding
//   take(entry, picture)         what became of it, and its pixels
//
// What became of an entry is an entry::Status (common/entry_status.h).
#ifndef COMMON_PICTURE_SINK_H
#define COMMON_PICTURE_SINK_H

#include <cstddef>
#include <cstdint>

#include "common/byte_buffer.h"
#include "common/entry_status.h"

// What want() returns: 0 passes the entry by (not decoded, not counted,
// not reported, not handed to the sink), else PICTURE_DECODE with the parts
// wanted. Decoding alone gives the status and the consumed size, and costs
// least.
enum PictureWant : int {
    PICTURE_DECODE = 1,
    PICTURE_INDICES = 2,  // the palette indices
    PICTURE_MASK = 4,     // the mask: 0 where a pixel was drawn, 255 where transparent
    // With PICTURE_INDICES: the picture's `transparent` and
    // `background_drawn`, found while decoding, and its mask (as
    // PICTURE_MASK gives it) only where a drawn pixel holds `background`:
    // the one case in which indices alone (a BMP file's, say) cannot tell
    // which pixels are transparent. Costs less than the mask of every
    // picture when few pictures draw their background index.
    PICTURE_AMBIGUOUS_MASK = 8,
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

// An entry as its TAB holds it, and what became of it.
struct PAIR_ENTRY {
    uint32_t number = 0;  // its place in the TAB from 0: the picture's number
    int64_t offset = 0;   // as the TAB holds it (4bpp: signed 32-bit)
    int32_t width = 0;    // as the TAB holds it, 0 to 255; -1 where an `end` entry's file held none
    int32_t height = 0;
    uint32_t bytes = 0;  // bytes of the pixel file its decoding consumed (8bpp: positions past the end too)
    entry::Status status = entry::Status::Ok;
};

// A decoded entry's pixels, top row first, width x height bytes each.
struct ENTRY_PICTURE {
    uint32_t width = 0;  // 4bpp: the TAB's width raised to a multiple of 8
    uint32_t height = 0;
    const unsigned char* indices = nullptr;  // palette indices, `background` under transparent pixels; null
                                             // when not asked for or written to the sink's raster
    const unsigned char* mask = nullptr;     // 255 transparent, 0 drawn; null when not asked for
    int background = 0;      // the index the classic tools write under transparent pixels: 0 8bpp, 255 4bpp
    bool in_raster = false;  // the indices went to the raster the sink gave
    // 8bpp: the driver's buffers behind `indices` and `mask`, which a sink
    // that keeps the pictures may move out (the driver then sizes new ones);
    // null from the 4bpp walk.
    ByteBuffer* indices_buffer = nullptr;
    ByteBuffer* mask_buffer = nullptr;
    // With PICTURE_AMBIGUOUS_MASK (else false): some pixel is transparent;
    // some drawn pixel holds `background`.
    bool transparent = false;
    bool background_drawn = false;
};

struct PICTURE_SINK {
    virtual ~PICTURE_SINK() = default;
    // Before the first entry, with their number. Returns 0, or the bytes it
    // could not allocate: the 8bpp driver then says " Error - cannot
    // allocate %lu bytes of memory.\n" and decodes nothing.
    virtual uint64_t begin(uint32_t count)
    {
        static_cast<void>(count);
        return 0;
    }
    // What is wanted of the entry (number, offset, width and height set): a
    // PictureWant.
    virtual int want(const PAIR_ENTRY& entry)
    {
        static_cast<void>(entry);
        return PICTURE_DECODE | PICTURE_INDICES | PICTURE_MASK;
    }
    // With PICTURE_INDICES, where they are to go for a picture of `width` x
    // `height`: false (the default) for the driver's own buffer; a sink that
    // builds a file may fill *raster with rows of its own buffer and return
    // true. Asked right before the picture is decoded, after its skip tests.
    virtual bool indices_raster(const PAIR_ENTRY& entry, uint32_t width, uint32_t height, PICTURE_RASTER* raster)
    {
        static_cast<void>(entry);
        static_cast<void>(width);
        static_cast<void>(height);
        static_cast<void>(raster);
        return false;
    }
    // Every entry not passed by, in TAB order, after the driver's lines for
    // it; a 4bpp walk that ends on an entry hands it on with status End.
    // `picture` is null unless parts were wanted and the entry holds a
    // decoded picture (never for Skipped, Empty, End and NoMemory entries).
    // The pixels are valid for the call only.
    virtual void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) = 0;
};

#endif
