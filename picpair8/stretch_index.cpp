#include "picpair8/stretch_index.h"

#include <algorithm>

#include "common/checked_size.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint32_t kMinBlock = 64;
constexpr uint64_t kBlockFactor = 48;
constexpr uint64_t kIndexBudget = uint64_t(8) << 20;

inline uint64_t load_le64(const unsigned char* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
           uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 | uint64_t(p[7]) << 56;
}

// The sum of the 8 bytes of w.
inline uint32_t byte_sum(uint64_t w)
{
    uint64_t x = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull);
    x += x >> 16;
    x += x >> 32;
    return uint32_t(x & 0xFFFF);
}

// Index of the lowest byte whose top bit is set in `flags` (not 0).
inline uint32_t first_flagged(uint64_t flags)
{
    return uint32_t(__builtin_ctzll(flags)) / 8;
}

inline bool is_skip(unsigned char b)
{
    return b >= 0x80;
}
inline bool is_run(unsigned char b)
{
    return b != 0 && b < 0x80;
}

// The first position in [from, to) that holds no skip byte, or `to`; the
// skip amounts before it are added to *sum.
uint32_t scan_skips(const unsigned char* data, uint32_t from, uint32_t to, uint32_t* sum)
{
    uint32_t pos = from;
    uint32_t s = 0;
    while (to - pos >= 8) {
        const uint64_t w = load_le64(data + pos);
        const uint64_t others = ~w & kHighBits;
        if (others != 0) {
            const uint32_t k = first_flagged(others);
            const uint64_t before = k == 0 ? 0 : w & (~0ull >> (64 - 8 * k));
            *sum += s + 256 * k - byte_sum(before);
            return pos + k;
        }
        s += 2048 - byte_sum(w);
        pos += 8;
    }
    for (; pos < to && is_skip(data[pos]); ++pos)
        s += 256u - data[pos];
    *sum += s;
    return pos;
}

// The first position in [from, to) that holds no run byte, or `to`.
uint32_t scan_runs(const unsigned char* data, uint32_t from, uint32_t to)
{
    uint32_t pos = from;
    while (to - pos >= 8) {
        const uint64_t w = load_le64(data + pos);
        // The top bit of a skip byte, or of a zero byte: a borrow can mark a
        // byte only above a zero byte, so the lowest mark is exact.
        const uint64_t stops = (w & kHighBits) | ((w - kLowBits) & ~w & kHighBits);
        if (stops != 0)
            return pos + first_flagged(stops);
        pos += 8;
    }
    while (pos < to && is_run(data[pos]))
        ++pos;
    return pos;
}

// Skip amounts of every skip byte in [from, to).
uint32_t sum_skip_amounts(const unsigned char* data, uint32_t from, uint32_t to)
{
    uint32_t s = 0;
    uint32_t pos = from;
    for (; to - pos >= 8; pos += 8) {
        const uint64_t w = load_le64(data + pos);
        const uint64_t skips = (w >> 7) & kLowBits;          // 1 in each skip byte
        const uint32_t n = byte_sum(skips);                   // how many
        s += 256 * n - byte_sum(w & (skips * 0xFF));
    }
    for (; pos < to; ++pos)
        if (is_skip(data[pos]))
            s += 256u - data[pos];
    return s;
}

bool build(STRETCH_INDEX* index)
{
    const uint32_t k = index->block;
    const uint32_t blocks = uint32_t((uint64_t(index->length) + k - 1) / k);
    if (!resize_checked(index->skip_sum, uint64_t(blocks) + 1) || !resize_checked(index->next_nonskip, blocks) ||
        !resize_checked(index->next_nonrun, blocks)) {
        index->skip_sum = {};
        index->next_nonskip = {};
        index->next_nonrun = {};
        return false;
    }
    const unsigned char* data = index->data;
    uint32_t sum = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        index->skip_sum[b] = sum;
        const uint32_t start = b * k;
        sum += sum_skip_amounts(data, start, std::min(index->length, start + k));
    }
    index->skip_sum[blocks] = sum;
    uint32_t nonskip = index->length;
    uint32_t nonrun = index->length;
    for (uint32_t b = blocks; b-- > 0;) {
        const uint32_t start = b * k;
        const uint32_t end = std::min(index->length, start + k);
        uint32_t ignored = 0;
        const uint32_t ns = scan_skips(data, start, end, &ignored);
        if (ns < end)
            nonskip = ns;
        const uint32_t nr = scan_runs(data, start, end);
        if (nr < end)
            nonrun = nr;
        index->next_nonskip[b] = nonskip;
        index->next_nonrun[b] = nonrun;
    }
    return true;
}

bool ready(STRETCH_INDEX* index)
{
    if (index->state == STRETCH_INDEX_UNBUILT)
        index->state = build(index) ? STRETCH_INDEX_BUILT : STRETCH_INDEX_UNAVAILABLE;
    return index->state == STRETCH_INDEX_BUILT;
}

}  // namespace

uint32_t stretch_block_size(uint32_t length, uint64_t tab_length)
{
    const uint64_t room = kIndexBudget + 2 * std::min<uint64_t>(tab_length, UINT32_MAX);
    const uint64_t k = (kBlockFactor * length + room - 1) / room;
    return uint32_t(std::max<uint64_t>(k, kMinBlock));
}

void stretch_index_init(STRETCH_INDEX* index, const unsigned char* data, uint32_t length, uint32_t block)
{
    *index = STRETCH_INDEX{};
    index->data = data;
    index->length = length;
    index->block = block;
    index->state = block == 0 ? STRETCH_INDEX_UNAVAILABLE : STRETCH_INDEX_UNBUILT;
}

uint32_t cross_skips(STRETCH_INDEX* index, uint32_t pos, uint32_t* col)
{
    const unsigned char* data = index->data;
    const uint32_t length = index->length;
    const uint32_t k = index->block;
    uint32_t sum = 0;
    // A short stretch is scanned; so is a long one when there is no index.
    const uint32_t near = k == 0 ? length : uint32_t(std::min<uint64_t>(length, uint64_t(pos) + k));
    uint32_t end = scan_skips(data, pos, near, &sum);
    if (end < near || near == length || !ready(index)) {
        if (end == near && near < length)
            end = scan_skips(data, near, length, &sum);
        *col += sum;
        return end;
    }
    // To the end of the block the scan reached, then through the index.
    const uint32_t b = end / k;
    const uint32_t block_end = uint32_t(std::min<uint64_t>(length, (uint64_t(b) + 1) * k));
    end = scan_skips(data, end, block_end, &sum);
    if (end == block_end && block_end < length) {
        end = index->next_nonskip[b + 1];
        const uint32_t eb = end / k;
        sum += index->skip_sum[eb] - index->skip_sum[b + 1];
        sum += sum_skip_amounts(data, eb * k, end);
    }
    *col += sum;
    return end;
}

uint32_t cross_edge_runs(STRETCH_INDEX* index, uint32_t pos)
{
    const unsigned char* data = index->data;
    const uint32_t length = index->length;
    const uint32_t k = index->block;
    const uint32_t near = k == 0 ? length : uint32_t(std::min<uint64_t>(length, uint64_t(pos) + k));
    uint32_t end = scan_runs(data, pos, near);
    if (end < near || near == length || !ready(index))
        return end == near && near < length ? scan_runs(data, near, length) : end;
    const uint32_t b = end / k;
    const uint32_t block_end = uint32_t(std::min<uint64_t>(length, (uint64_t(b) + 1) * k));
    end = scan_runs(data, end, block_end);
    if (end == block_end && block_end < length)
        end = index->next_nonrun[b + 1];
    return end;
}
