// The decoding path every subcommand shares: each entry of an opened pair,
// 8bpp, JTY or 4bpp alike, in TAB order through one sink, with its pixels
// when the sink asks for them, by the walk of the pair's kind (pair_kinds.h):
// the 8bpp and JTY pairs go through the 8bpp driver's pass, the 4bpp pairs
// through the 4bpp walk, both quiet.
//
// A use, keeping the pictures 0 to 9:
//
//   struct Keep : EntrySink {
//       bool wants_pixels(uint32_t number) override { return number < 10; }
//       void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
//       {
//           if (picture != nullptr)
//               keep(entry.number, picture->width, picture->height, picture->indices, picture->mask);
//       }
//   } keep;
//   const pixdump::EntriesResult result = run_pair_entries(&pair, keep);
#ifndef PIXDUMP_PAIR_ENTRIES_H
#define PIXDUMP_PAIR_ENTRIES_H

#include <cstdint>

#include "common/picture_sink.h"
#include "tools/pixdump/pair/pair_input.h"

// pixdump's sinks: the one sink shape (common/picture_sink.h), told which
// entries are wanted with their pixels by number. Every entry comes to
// take(); `picture` is null unless pixels were wanted and decoded (never
// for skipped, empty, end and no-memory entries).
struct EntrySink : PICTURE_SINK {
    // Whether entry `number` is wanted with its pixels; the others are only
    // measured (status and bytes).
    virtual bool wants_pixels(uint32_t number) = 0;
    // The mask wanted with the pixels: PICTURE_MASK every picture's,
    // PICTURE_AMBIGUOUS_MASK only where the indices cannot tell it (with the
    // picture's `transparent` and `background_drawn`), 0 none (`mask` null).
    virtual int mask_wanted() { return PICTURE_MASK; }
    int want(const PAIR_ENTRY& entry) final
    {
        if (!wants_pixels(entry.number))
            return PICTURE_DECODE;
        return PICTURE_DECODE | PICTURE_INDICES | mask_wanted();
    }
};

namespace pixdump {

enum class EntriesResult {
    Done,      // every entry given (a 4bpp walk up to where it ended)
    NoMemory,  // a 4bpp walk ended without memory for a picture; the entries before it given
};

// Runs every entry of `pair` through `sink`.
EntriesResult run_pair_entries(OpenedPair* pair, EntrySink& sink);

}  // namespace pixdump

#endif
