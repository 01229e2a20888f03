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
    return kind == PairKind::Dat4 ? 0 : static_cast<uint16_t>(std::min(count, 65534u) + 1);
}

PairExtras pair_extras(const OpenedPair& pair)
{
    PairExtras extras;
    extras.count = pair.count;
    const ByteBuffer& tab = pair.tab_bytes;
    const size_t entry_size = pair.kind == PairKind::Jty ? 16 : 6;
    if (pair.kind != PairKind::Jty && tab.size() >= 6 && !all_zero(tab.data(), 6))
        extras.leading.assign(tab.begin(), tab.begin() + 6);
    if (pair.kind != PairKind::Dat4 && tab.size() % entry_size != 0)
        extras.tail.assign(tab.end() - long(tab.size() % entry_size), tab.end());
    if (pair.kind == PairKind::Dat4) {
        // The walk's way through the TAB: an offset read short ends it with
        // no entry; a whole one that is negative or past the DAT file, or
        // one without its width and height, is the entry it ends on.
        size_t at = 6;
        while (at + 4 <= tab.size()) {
            const int32_t offset =
                int32_t(uint32_t(tab[at] | tab[at + 1] << 8 | tab[at + 2] << 16) | uint32_t(tab[at + 3]) << 24);
            if (offset < 0 || uint64_t(offset) >= pair.dat_bytes.size() || at + 6 > tab.size()) {
                extras.tail_after_end = true;
                at += 4;
                break;
            }
            at += 6;
        }
        if (at < tab.size())
            extras.tail.assign(tab.begin() + long(at), tab.end());
        else
            extras.tail_after_end = false;
    }
    const unsigned char* pixels = pair.kind == PairKind::Dat4 ? pair.dat_bytes.data() : pair.dat.data.data();
    const size_t pixel_size = pair.kind == PairKind::Dat4 ? pair.dat_bytes.size() : pair.dat.data.size();
    if (pixel_size >= 2) {
        const uint16_t word = static_cast<uint16_t>(pixels[0] | pixels[1] << 8);
        if (word != usual_pixel_word(pair.kind, pair.count))
            extras.word = word;
    }
    return extras;
}

const unsigned char* jty_rest(const OpenedPair& pair, uint32_t number)
{
    if (pair.kind != PairKind::Jty || number >= pair.count || pair.tab_bytes.size() < 16 * (size_t(number) + 1))
        return nullptr;
    const unsigned char* rest = pair.tab_bytes.data() + 16 * size_t(number) + 6;
    return all_zero(rest, kJtyRestSize) ? nullptr : rest;
}

}  // namespace pixdump
