/*
 * Gathers what an opened pair's files hold beyond its pictures, taking entry sizes, leading
 * entries and stopping points from the kind's record. An all-zero leading part and the usual first
 * word are left out, while a tail is kept even if it is all zero. The pair must be opened first,
 * as its count and bytes are read as they stand.
 */
#include "tools/pixdump/pair/pair_extras.h"

#include <algorithm>

namespace pixdump {

namespace {

bool all_zero(const unsigned char* bytes, size_t size)
{
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

}  // namespace

uint16_t usual_pixel_word(PairKind kind, uint32_t count)
{
    // At most 65535: entries + 1 would wrap to 0, the mark of 4bpp content.
    return pair_kind(kind).word_counts_pictures ? static_cast<uint16_t>(std::min(count, 65534u) + 1) : 0;
}

PairExtras pair_extras(const OpenedPair& pair)
{
    const PairKindRecord& kind = pair_kind(pair.kind);
    PairExtras extras;
    extras.count = pair.count;
    const ByteBuffer& tab = pair.tab_bytes;
    const size_t leading = size_t(kind.tab_leading_entries) * kind.tab_entry_size;
    if (leading != 0 && tab.size() >= leading && !all_zero(tab.data(), leading))
        extras.leading.assign(tab.begin(), tab.begin() + long(leading));
    bool on_entry = false;
    const size_t end = kind.tab_read_end(pair, &on_entry);
    if (end < tab.size()) {
        extras.tail.assign(tab.begin() + long(end), tab.end());
        extras.tail_after_end = on_entry;
    }
    const ByteBuffer& pixels = kind.pixel_bytes(pair);
    if (pixels.size() >= 2) {
        // Little-endian: for a count of 3 in a kind that counts pictures, bytes 4, 0 give the
        // usual 4 and leave word at -1, while 5, 0 record 5.
        const uint16_t word = static_cast<uint16_t>(pixels[0] | pixels[1] << 8);
        if (word != usual_pixel_word(pair.kind, pair.count))
            extras.word = word;
    }
    return extras;
}

// The result points into the pair's TAB bytes, so it lasts only while they are unchanged.
const unsigned char* jty_rest(const OpenedPair& pair, uint32_t number)
{
    const PairKindRecord& kind = pair_kind(pair.kind);
    if (kind.tab_entry_size < kTabEntryPlace + kJtyRestSize || number >= pair.count)
        return nullptr;
    // With 16-byte entries and no leading one, entry 2's rest starts at 2 * 16 + 6 = 38.
    const uint64_t at = (uint64_t(kind.tab_leading_entries) + number) * kind.tab_entry_size + kTabEntryPlace;
    if (at + kJtyRestSize > pair.tab_bytes.size())
        return nullptr;
    const unsigned char* rest = pair.tab_bytes.data() + at;
    return all_zero(rest, kJtyRestSize) ? nullptr : rest;
}

}  // namespace pixdump
