// Crossing the stretches of an 8bpp pixel file in which decoding makes no
// progress, without stepping through them a byte at a time:
//   - a run of skip bytes (0x80 to 0xFF) only moves the column, by the sum of
//     256 - byte over the run, modulo 2^32 (the column is a 32-bit counter);
//   - a run of run bytes (0x01 to 0x7F) met while the column stands at the
//     right edge: each one consumes only itself.
// Pictures may start anywhere and many may cross the same stretch, so
// stepping would cost entries x file length. A stretch is scanned a word at
// a time for up to one block; one that goes on further is crossed through a
// block index, built the first time it is needed: per block of K bytes the
// sum of skip amounts before it and the first position at or after its start
// that ends each kind of stretch. A crossing then scans at most three blocks.
#ifndef PICPAIR8_STRETCH_INDEX_H
#define PICPAIR8_STRETCH_INDEX_H

#include <cstdint>
#include <vector>

enum StretchIndexState : int {
    STRETCH_INDEX_UNBUILT = 0,
    STRETCH_INDEX_BUILT = 1,
    STRETCH_INDEX_UNAVAILABLE = 2,  // no file given, or no memory for it: stretches are scanned whole
};

struct STRETCH_INDEX {
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    uint32_t block = 0;  // K, at least 1
    int state = STRETCH_INDEX_UNAVAILABLE;
    std::vector<uint32_t> skip_sum;      // at each block start and at the end: skip amounts before it, mod 2^32
    std::vector<uint32_t> next_nonskip;  // per block: first position at or after its start without a skip byte
    std::vector<uint32_t> next_nonrun;   // per block: first position at or after its start without a run byte
};

// K for a pixel file of `length` bytes read with an index file of
// `tab_length` bytes: ceil(48 x length / (8 MiB + 2 x tab_length)), at least
// 64. The index then takes at most 12 bytes a block, (8 MiB + 2 x tab_length)
// / 4 in all, and a crossing scans at most 3K bytes, so that the crossings of
// one stretch by every entry (tab_length / 6 of them) scan at most 12 x
// length bytes together.
uint32_t stretch_block_size(uint32_t length, uint64_t tab_length);

// Sets up the index over `length` bytes of `data` with blocks of `block`
// bytes (0 gives an index that is never built); nothing is built yet.
void stretch_index_init(STRETCH_INDEX* index, const unsigned char* data, uint32_t length, uint32_t block);

// From `pos`, the first position at or after it that holds no skip byte (or
// the length); adds the columns skipped on the way to *col, modulo 2^32.
uint32_t cross_skips(STRETCH_INDEX* index, uint32_t pos, uint32_t* col);

// From `pos`, the first position at or after it that holds no run byte (0,
// a skip byte, or the length).
uint32_t cross_edge_runs(STRETCH_INDEX* index, uint32_t pos);

#endif
