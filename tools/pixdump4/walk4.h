// The 4bpp program's walk over its TAB file: 6-byte entries (offset, signed
// 32-bit little-endian; width and height, one byte each) after a leading
// entry, read one at a time until the stream's end-of-file indicator is set.
#ifndef PIXDUMP4_WALK4_H
#define PIXDUMP4_WALK4_H

#include <cstdint>
#include <cstdio>

// How a walk ended; every ending is followed by the report.
enum Walk4End : int {
    WALK4_END_OF_TAB = 0,    // "Picture %*d does not exist, all files processed."
    WALK4_NEGATIVE_OFFSET,   // an offset below 0 that is not the end of the file
    WALK4_OFFSET_PAST_DAT,   // an offset at or past the DAT length
    WALK4_NO_WIDTH,          // the file ends where a width byte should be
    WALK4_NO_HEIGHT,         // the file ends right after a width byte
    WALK4_NO_MEMORY,         // a picture buffer could not be allocated
};

// Receives each decoded picture with its output name.
using Picture4Sink = void (*)(void* context, const char* name, int32_t width, int32_t height,
                              const unsigned char* pixels);

// Walks `tab` from its start, decoding each entry from `dat` (of `datlength`
// bytes) and handing it to `sink`. Adds the decoder's byte counts to
// *byte_total. Prints the progress and error lines. Returns a Walk4End.
int walk_tab_4bpp(FILE* tab, FILE* dat, int32_t datlength, Picture4Sink sink, void* context, uint32_t* byte_total);

#endif
