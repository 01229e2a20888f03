// Sprite-like pictures for the sample data and the benchmarks: a body with
// transparent margins and holes, long runs of one colour and short runs of
// many, made from a seed so every run of the generator gives the same files.
#ifndef FORMATS_SPRITES_H
#define FORMATS_SPRITES_H

#include <cstdint>
#include <vector>

#include "testdata/builders.h"

namespace pixfmt {

// A small deterministic generator (xorshift); no state outside the value.
struct SpriteRandom {
    uint32_t state;
    explicit SpriteRandom(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

// colours: palette indices are taken from 1 to colours - 1 (0 stays for the
// background of the BMP files); use 16 for 4bpp pictures.
Picture make_sprite(uint32_t width, uint32_t height, uint32_t seed, unsigned colours = 256);

struct SpriteSize {
    uint32_t width, height;
};

// The sizes of the benchmark's pictures: mostly 16 to 96 pixels a side, one
// in 25 from 96 to 255; widths rounded down to a multiple of 8 (at least 8)
// for 4bpp pictures. Picture i of the benchmark is make_sprite(size i, seed i).
std::vector<SpriteSize> bench_sprite_sizes(uint32_t count, bool multiple_of_8);

}  // namespace pixfmt

#endif
