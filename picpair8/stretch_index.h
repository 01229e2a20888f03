// Crossing the stretches of an 8bpp pixel file in which decoding makes no
// progress, without stepping through them a byte at a time:
//   - a run of skip bytes (0x80 to 0xFF) only moves the column, by the sum of
//     256 - byte over the run, modulo 2^32 (the column is a 32-bit counter);
//   - a run of run bytes (0x01 to 0x7F) met while the column stands at the
//     right edge: each one consumes only itself.
// Pictures may start anywhere and many may cross the same stretch, so
// stepping would cost entries x file length. A stretch is scanned a word at
// a time for up to one block of K bytes and then to the end of that block;
// from the next block on it is crossed in one step through a block index:
// per block, where the stretch of each kind that covers the block's start
// ends, and for skip bytes the columns skipped from the block's start to
// there. A block's answers are found the first time a crossing needs them,
// for all the blocks of that stretch at once, so each byte of the file is
// looked at once for the index, and a crossing scans at most 2K bytes.
// Pictures that end a row at the same byte go on alike from there, so the
// last long crossings are remembered by where they began, and a crossing
// from the same place again takes one step.
#ifndef PICPAIR8_STRETCH_INDEX_H
#define PICPAIR8_STRETCH_INDEX_H

#include <cstdint>
#include <vector>

enum StretchIndexState : int {
    STRETCH_INDEX_UNBUILT = 0,      // no stretch longer than a block met yet: no memory taken
    STRETCH_INDEX_BUILT = 1,        // the block arrays are there, their answers found as needed
    STRETCH_INDEX_UNAVAILABLE = 2,  // no blocks asked for, or no memory for them: stretches are scanned whole
};

struct STRETCH_INDEX {
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    uint32_t block = 0;  // K
    int state = STRETCH_INDEX_UNAVAILABLE;
    // Per block, 0 until found (a block's answer is never below its start,
    // and block 0's is never asked for):
    std::vector<uint32_t> skip_end;   // the first position at or after its start without a skip byte
    std::vector<uint32_t> skip_cols;  // columns skipped from its start to skip_end, modulo 2^32
    std::vector<uint32_t> run_end;    // the first position at or after its start without a run byte
    // Long crossings by where they began, a slot per start modulo their number.
    struct CROSSING {
        uint32_t from = 0;  // the start + 1; 0 for none
        uint32_t end = 0;
        uint32_t cols = 0;
    };
    std::vector<CROSSING> skip_crossings;
    std::vector<CROSSING> run_crossings;
};

// K for a pixel file of `length` bytes read with an index file of
// `tab_length` bytes: ceil(48 x length / (8 MiB + 2 x tab_length)), at least
// 64. The index then takes 12 bytes a block, at most (8 MiB + 2 x
// tab_length) / 4 in all, and since a crossing scans at most 2K bytes, the
// crossings of one stretch by every entry (tab_length / 6 of them) scan at
// most 8 x length bytes together.
uint32_t stretch_block_size(uint32_t length, uint64_t tab_length);

// Sets up the index over `length` bytes of `data` with blocks of `block`
// bytes (0 gives an index that is never built); nothing is allocated yet.
void stretch_index_init(STRETCH_INDEX* index, const unsigned char* data, uint32_t length, uint32_t block);

// From `pos`, the first position at or after it that holds no skip byte (or
// the length); adds the columns skipped on the way to *col, modulo 2^32.
uint32_t cross_skips(STRETCH_INDEX* index, uint32_t pos, uint32_t* col);

// From `pos`, the first position at or after it that holds no run byte (0,
// a skip byte, or the length).
uint32_t cross_edge_runs(STRETCH_INDEX* index, uint32_t pos);

#endif
