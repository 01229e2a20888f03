// The 4bpp walk over a TAB file: 6-byte entries (offset, signed 32-bit
// little-endian; width and height, one byte each) after a leading entry,
// read one at a time until the end-of-file indicator is set, as a stdio
// stream sets it: only by a read that finds no byte. Each entry's picture is
// decoded from the DAT file into one reused buffer and handed to a sink, as
// the 8bpp pair driver hands its pictures, to the same sink shape
// (common/picture_sink.h): want(entry), then take(entry, picture). The
// entry the walk ends on (every ending but WALK4_END_OF_TAB and
// WALK4_NO_MEMORY) is taken with status End, its fields not read -1 (a
// width or height the file did not hold is EOF, -1, too); an entry of no
// pixels is Empty, taken without a picture.
//
// The walk reads from memory (walk_tab_4bpp_in_memory, for pixdump); the
// classic pixdump4 reads its open streams through a thin adapter
// (walk_tab_4bpp), with the same end-of-file behaviour.
//
// With verbose non-zero the walk prints its progress line per picture
// ("\rExtracting: picture number %*d" and the size note), the width warning
// and the line that ends it; with verbose 0 nothing, and every result is
// the same.
#ifndef PIXDUMP4_WALK4_H
#define PIXDUMP4_WALK4_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/picture_sink.h"

// How a walk ended; every ending is followed by the report.
enum Walk4End : int {
    WALK4_END_OF_TAB = 0,   // "Picture %*d does not exist, all files processed."
    WALK4_NEGATIVE_OFFSET,  // an offset below 0 that is not the end of the file
    WALK4_OFFSET_PAST_DAT,  // an offset at or past the DAT length
    WALK4_NO_WIDTH,         // the file ends where a width byte should be
    WALK4_NO_HEIGHT,        // the file ends right after a width byte
    WALK4_NO_MEMORY,        // a picture buffer could not be allocated
};

// Where a walk reads: the TAB byte by byte with its end-of-file indicator,
// and the pictures of the DAT file.
struct WALK4_INPUT {
    virtual ~WALK4_INPUT() = default;
    // Up to `count` TAB bytes passed over; fewer left sets the indicator.
    virtual void tab_skip(size_t count) = 0;
    // The next TAB byte, or EOF with the indicator set.
    virtual int tab_byte() = 0;
    virtual bool tab_at_end() const = 0;
    // As read_dat_image_4bpp_rows (decode4.h) at `off` of the DAT file.
    virtual int32_t dat_rows(unsigned char* top, ptrdiff_t stride, int32_t off, int32_t width, int32_t height,
                             int transparent) = 0;
};

// Walks the TAB of `input` from where it stands, decoding each entry from
// its DAT file (of `datlength` bytes) and handing it to `sink`. Adds the
// decoder's byte counts to *byte_total. Returns a Walk4End.
int walk_4bpp(WALK4_INPUT& input, int32_t datlength, PICTURE_SINK& sink, uint32_t* byte_total, int verbose);

// walk_4bpp over the streams `tab` (from where it stands) and `dat`.
int walk_tab_4bpp(FILE* tab, FILE* dat, int32_t datlength, PICTURE_SINK& sink, uint32_t* byte_total, int verbose);

// walk_4bpp over a TAB file of `tab_size` bytes and a DAT file of
// `dat_size` bytes held in memory.
int walk_tab_4bpp_in_memory(const unsigned char* tab, size_t tab_size, const unsigned char* dat, int32_t dat_size,
                            PICTURE_SINK& sink, uint32_t* byte_total, int verbose);

#endif
