#include "picpair8/stretch_index.h"

#include <algorithm>

#include "common/checked_size.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
constexpr uint32_t kMinBlock = 64;
constexpr uint64_t kBlockFactor = 48;
constexpr uint64_t kIndexBudget = uint64_t(8) << 20;
constexpr uint32_t kRememberedCrossings = 4096;

inline uint64_t load_le64(const unsigned char* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 | uint64_t(p[4]) << 32 |
           uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 | uint64_t(p[7]) << 56;
}

// The sum of the 8 bytes of w.
inline uint32_t byte_sum(uint64_t w)
{
    uint64_t x = (w & kEvenBytes) + ((w >> 8) & kEvenBytes);
    x += x >> 16;
    x += x >> 32;
    return uint32_t(x & 0xFFFF);
}

// Byte sums of up to 128 words added up in four 16-bit lanes.
inline uint64_t add_to_lanes(uint64_t lanes, uint64_t w)
{
    return lanes + (w & kEvenBytes) + ((w >> 8) & kEvenBytes);
}
inline uint32_t lanes_total(uint64_t lanes)
{
    return uint32_t(lanes & 0xFFFF) + uint32_t((lanes >> 16) & 0xFFFF) + uint32_t((lanes >> 32) & 0xFFFF) +
           uint32_t(lanes >> 48);
}
constexpr uint32_t kWordsPerLanes = 128;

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
// columns skipped before it are added to *cols. A word of skip bytes skips
// 8 x 256 columns less the sum of its bytes.
uint32_t scan_skips(const unsigned char* data, uint32_t from, uint32_t to, uint32_t* cols)
{
    uint32_t pos = from;
    uint32_t s = 0;
    while (to - pos >= 8) {
        const uint32_t words = std::min((to - pos) / 8, kWordsPerLanes);
        uint64_t lanes = 0;
        uint32_t i = 0;
        for (; i < words; ++i, pos += 8) {
            const uint64_t w = load_le64(data + pos);
            if ((w & kHighBits) != kHighBits)
                break;
            lanes = add_to_lanes(lanes, w);
        }
        s += 2048 * i - lanes_total(lanes);
        if (i < words) {
            const uint64_t w = load_le64(data + pos);
            const uint32_t k = first_flagged(~w & kHighBits);
            const uint64_t before = k == 0 ? 0 : w & (~0ull >> (64 - 8 * k));
            *cols += s + 256 * k - byte_sum(before);
            return pos + k;
        }
    }
    for (; pos < to && is_skip(data[pos]); ++pos)
        s += 256u - data[pos];
    *cols += s;
    return pos;
}

// The first position in [from, to) that holds no run byte, or `to`.
uint32_t scan_runs(const unsigned char* data, uint32_t from, uint32_t to)
{
    uint32_t pos = from;
    for (; to - pos >= 8; pos += 8) {
        const uint64_t w = load_le64(data + pos);
        // The top bit of a skip byte, or of a zero byte: a borrow can mark a
        // byte only above a zero byte, so the lowest mark is exact.
        const uint64_t stops = (w & kHighBits) | ((w - kLowBits) & ~w & kHighBits);
        if (stops != 0)
            return pos + first_flagged(stops);
    }
    while (pos < to && is_run(data[pos]))
        ++pos;
    return pos;
}

bool ready(STRETCH_INDEX* index)
{
    if (index->state == STRETCH_INDEX_UNBUILT) {
        const uint64_t blocks = (uint64_t(index->length) + index->block - 1) / index->block;
        const bool made = resize_checked(index->skip_end, blocks) && resize_checked(index->skip_cols, blocks) &&
                          resize_checked(index->run_end, blocks) &&
                          resize_checked(index->skip_crossings, kRememberedCrossings) &&
                          resize_checked(index->run_crossings, kRememberedCrossings);
        if (!made) {
            index->skip_end = {};
            index->skip_cols = {};
            index->run_end = {};
            index->skip_crossings = {};
            index->run_crossings = {};
        }
        index->state = made ? STRETCH_INDEX_BUILT : STRETCH_INDEX_UNAVAILABLE;
    }
    return index->state == STRETCH_INDEX_BUILT;
}

uint32_t blocks_of(const STRETCH_INDEX* index)
{
    return uint32_t(index->skip_end.size());
}

// Finds the skip answers of block `first` (at least 1) and of every block
// after it that the same stretch covers whole: forward block by block to
// the block where the stretch ends, or to one whose answers are known, or
// to the end of the data; then back, each block taking the end found and
// adding its own columns to those after it.
void find_skip_answers(STRETCH_INDEX* index, uint32_t first)
{
    const uint32_t k = index->block;
    const uint32_t blocks = blocks_of(index);
    uint32_t end = index->length;
    uint32_t cols = 0;
    uint32_t b = first;
    for (; b < blocks; ++b) {
        if (index->skip_end[b] != 0) {
            end = index->skip_end[b];
            cols = index->skip_cols[b];
            break;
        }
        const uint32_t start = b * k;
        const uint32_t block_end = uint32_t(std::min<uint64_t>(index->length, uint64_t(start) + k));
        uint32_t own = 0;
        const uint32_t stop = scan_skips(index->data, start, block_end, &own);
        index->skip_cols[b] = own;
        if (stop < block_end) {
            index->skip_end[b] = stop;
            end = stop;
            cols = own;
            break;
        }
    }
    // Blocks [first, b) are skip bytes throughout; skip_cols holds each one's own columns.
    for (uint32_t i = b; i-- > first;) {
        cols += index->skip_cols[i];
        index->skip_cols[i] = cols;
        index->skip_end[i] = end;
    }
}

void find_run_answers(STRETCH_INDEX* index, uint32_t first)
{
    const uint32_t k = index->block;
    const uint32_t blocks = blocks_of(index);
    uint32_t end = index->length;
    uint32_t b = first;
    for (; b < blocks; ++b) {
        if (index->run_end[b] != 0) {
            end = index->run_end[b];
            break;
        }
        const uint32_t start = b * k;
        const uint32_t block_end = uint32_t(std::min<uint64_t>(index->length, uint64_t(start) + k));
        const uint32_t stop = scan_runs(index->data, start, block_end);
        if (stop < block_end) {
            index->run_end[b] = stop;
            end = stop;
            break;
        }
    }
    for (uint32_t i = b; i-- > first;)
        index->run_end[i] = end;
}

// The end of the block holding `pos`, or the length.
uint32_t block_end_after(const STRETCH_INDEX* index, uint32_t pos)
{
    const uint64_t k = index->block;
    return uint32_t(std::min<uint64_t>(index->length, (pos / k + 1) * k));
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

// How far a crossing from `pos` scans before it looks at the index: to the
// end of the block once the index is there; before that, one block's length
// further, so that the index is made only for a stretch longer than a block.
uint32_t scan_limit(const STRETCH_INDEX* index, uint32_t pos)
{
    if (index->state == STRETCH_INDEX_BUILT)
        return block_end_after(index, pos);
    if (index->state == STRETCH_INDEX_UNAVAILABLE)
        return index->length;
    return uint32_t(std::min<uint64_t>(index->length, uint64_t(pos) + index->block));
}

uint32_t cross_skips(STRETCH_INDEX* index, uint32_t pos, uint32_t* col)
{
    const unsigned char* data = index->data;
    const uint32_t length = index->length;
    STRETCH_INDEX::CROSSING* remembered = nullptr;
    if (index->state == STRETCH_INDEX_BUILT) {
        remembered = &index->skip_crossings[pos % kRememberedCrossings];
        if (remembered->from == pos + 1) {
            *col += remembered->cols;
            return remembered->end;
        }
    }
    uint32_t cols = 0;
    const uint32_t limit = scan_limit(index, pos);
    uint32_t end = scan_skips(data, pos, limit, &cols);
    if (end == limit && limit < length) {
        if (!ready(index)) {
            end = scan_skips(data, limit, length, &cols);
        } else {
            // To the end of this block, then from the next block's answers.
            const uint32_t block_end = block_end_after(index, end - 1);
            end = scan_skips(data, end, block_end, &cols);
            if (end == block_end && block_end < length) {
                const uint32_t b = block_end / index->block;
                if (index->skip_end[b] == 0)
                    find_skip_answers(index, b);
                cols += index->skip_cols[b];
                end = index->skip_end[b];
                remembered = &index->skip_crossings[pos % kRememberedCrossings];
                *remembered = {pos + 1, end, cols};
            }
        }
    }
    *col += cols;
    return end;
}

uint32_t cross_edge_runs(STRETCH_INDEX* index, uint32_t pos)
{
    const unsigned char* data = index->data;
    const uint32_t length = index->length;
    if (index->state == STRETCH_INDEX_BUILT) {
        const STRETCH_INDEX::CROSSING& remembered = index->run_crossings[pos % kRememberedCrossings];
        if (remembered.from == pos + 1)
            return remembered.end;
    }
    const uint32_t limit = scan_limit(index, pos);
    uint32_t end = scan_runs(data, pos, limit);
    if (end == limit && limit < length) {
        if (!ready(index))
            return scan_runs(data, limit, length);
        const uint32_t block_end = block_end_after(index, end - 1);
        end = scan_runs(data, end, block_end);
        if (end == block_end && block_end < length) {
            const uint32_t b = block_end / index->block;
            if (index->run_end[b] == 0)
                find_run_answers(index, b);
            end = index->run_end[b];
            index->run_crossings[pos % kRememberedCrossings] = {pos + 1, end, 0};
        }
    }
    return end;
}
