// What a pair's files hold beside its pictures, which no reader uses but
// a game may: extract records it in pixdump.json and pack writes it back.
//   8bpp, 4bpp  the TAB's leading entry (6 bytes before picture 0's)
//   JTY         bytes 6 to 15 of each 16-byte TAB entry
//   8bpp, JTY   the bytes of an incomplete entry at the TAB's end
//   4bpp        the TAB's bytes the walk does not read: where it ends on
//               an entry (an offset that is negative or past the DAT file,
//               or the TAB cut short after it), those after its offset;
//               else an incomplete entry's
//   every kind  the pixel file's first word, where it is not what pack
//               writes for the TAB's count (the count + 1; 4bpp: 0)
// Each is read by the kind's record (pair_kinds.h): its leading entries,
// its entry size, where its readers stop and the first word it writes.
#ifndef PIXDUMP_PAIR_EXTRAS_H
#define PIXDUMP_PAIR_EXTRAS_H

#include <cstdint>
#include <vector>

#include "tools/pixdump/pair/pair_input.h"

namespace pixdump {

// The bytes of a TAB entry that place its picture: offset (4), width, height.
constexpr uint32_t kTabEntryPlace = 6;
// The bytes of a JTY entry after them.
constexpr uint32_t kJtyRestSize = 10;

struct PairExtras {
    std::vector<unsigned char> leading;  // empty: none, or all 0
    std::vector<unsigned char> tail;     // empty: none
    bool tail_after_end = false;         // 4bpp: `tail` follows the offset of the entry the walk ends on
    int32_t word = -1;                   // -1: the one pack writes
    uint32_t count = 0;                  // the TAB's whole entries (4bpp: after the leading one)
};

// The word pack writes in the pixel file of a pair of `kind` and `count` entries.
uint16_t usual_pixel_word(PairKind kind, uint32_t count);

// What `pair` holds beside its pictures.
PairExtras pair_extras(const OpenedPair& pair);

// Bytes 6 to 15 of entry `number`, kJtyRestSize of them, of a kind whose
// entries hold them (JTY); null for a kind of shorter entries, an entry
// past the TAB's whole ones, or bytes all 0.
const unsigned char* jty_rest(const OpenedPair& pair, uint32_t number);

}  // namespace pixdump

#endif
