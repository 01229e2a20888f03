// The decoding path every subcommand shares: each entry of an opened pair,
// 8bpp, JTY or 4bpp alike, in TAB order through one sink, with its pixels
// when the sink asks for them. The 8bpp and JTY pairs go through the 8bpp
// driver's pass, the 4bpp pairs through the 4bpp walk, both quiet.
//
// A use, keeping the pictures 0 to 9:
//
//   struct Keep : ENTRY_SINK {
//       bool wants_pixels(uint32_t number) override { return number < 10; }
//       void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
//       {
//           if (picture != nullptr)
//               keep(entry.number, picture->width, picture->height, picture->indices, picture->mask);
//       }
//   } keep;
//   const int result = run_pair_entries(&pair, keep);
#ifndef PIXDUMP_PAIR_ENTRIES_H
#define PIXDUMP_PAIR_ENTRIES_H

#include <cstdint>

#include "tools/pixdump/pair/pair_input.h"

// What became of an entry.
enum EntryStatus : int {
    ENTRY_OK = 0,         // decoded cleanly
    ENTRY_SKIPPED = 1,    // 8bpp, JTY: an offset at or past the pixel file's end, or a width or height of 0
    ENTRY_LEAK = 2,       // 8bpp, JTY: decoded; a run met or passed the right edge (perhaps truncated too)
    ENTRY_TRUNCATED = 3,  // decoded; its data ran past the end of the pixel file
    ENTRY_EMPTY = 4,      // 4bpp: a width or height of 0, no pixels
    ENTRY_END = 5,        // 4bpp: the walk ended on this entry (a negative offset, an offset past the DAT
                          // file, the TAB cut short inside it); nothing decoded, nothing after it read
    ENTRY_NO_MEMORY = 6,  // its pixels could not be had: not decoded
};

// "ok", "skipped", "leak", "truncated", "empty", "end", "no memory"
const char* entry_status_name(int status);

// True for the statuses of a picture that was decoded with a fault.
inline bool entry_damaged(int status)
{
    return status == ENTRY_LEAK || status == ENTRY_TRUNCATED;
}

struct PAIR_ENTRY {
    uint32_t number = 0;  // its place in the TAB from 0: the picture's number
    int64_t offset = 0;   // as the TAB holds it (4bpp: signed 32-bit)
    int32_t width = 0;    // as the TAB holds it, 0 to 255; -1 where an `end` entry's file held none
    int32_t height = 0;
    uint32_t bytes = 0;   // bytes of the pixel file its decoding consumed (8bpp: positions past the end too)
    int status = ENTRY_OK;
};

// An entry's pixels, top row first.
struct ENTRY_PICTURE {
    uint32_t width = 0;   // 4bpp: the TAB's width raised to a multiple of 8
    uint32_t height = 0;
    const unsigned char* indices = nullptr;  // palette indices; `background` under transparent pixels
    const unsigned char* mask = nullptr;     // 255 transparent, 0 drawn
    int background = 0;   // the index the classic tools write under transparent pixels: 0 8bpp, 255 4bpp
};

struct ENTRY_SINK {
    virtual ~ENTRY_SINK() = default;
    // Whether entry `number` is wanted with its pixels; the others are only
    // measured (status and bytes).
    virtual bool wants_pixels(uint32_t number) = 0;
    // Whether the pixels wanted come with their mask (else `mask` is null).
    virtual bool wants_mask() { return true; }
    // Every entry, in TAB order; `picture` is null unless pixels were wanted
    // and decoded (never for skipped, empty, end and no-memory entries).
    // The pixels are valid for the call only.
    virtual void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) = 0;
};

enum PairEntriesResult : int {
    ENTRIES_DONE = 0,       // every entry given (a 4bpp walk up to where it ended)
    ENTRIES_NO_MEMORY = 1,  // a 4bpp walk ended without memory for a picture; the entries before it given
};

// Runs every entry of `pair` through `sink`. Returns a PairEntriesResult.
int run_pair_entries(OPENED_PAIR* pair, ENTRY_SINK& sink);

#endif
