/*
 * Draws repeatable test pictures and picks repeatable sizes for them. Both functions take their
 * numbers from a local SpriteRandom, so equal arguments give equal results. Adding, removing or
 * reordering a draw changes what follows it.
 */
#include "testdata/sprites.h"

namespace pixfmt {

Picture make_sprite(uint32_t width, uint32_t height, uint32_t seed, unsigned colours)
{
    Picture picture(width, height);
    SpriteRandom random(seed);
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    // The body leaves a margin of about an eighth on every side.
    const double rx = width / 2.0 * (0.70 + random.below(20) / 100.0) + 0.5;
    const double ry = height / 2.0 * (0.70 + random.below(20) / 100.0) + 0.5;
    // With 256 colours, below(255) gives 0 to 254, so the index is 1 to 255 and never 0.
    const unsigned base = 1 + random.below(colours - 1);
    const unsigned stripe = 1 + random.below(colours - 1);
    // At most 1 + 3 = 4 holes, the size of the array; an 8 x 8 picture has none.
    const uint32_t holes = width * height > 64 ? 1 + random.below(4) : 0;
    struct Hole {
        double x, y, r;
    } hole[4];
    // Braced initialisers run left to right, which fixes the order of the three draws.
    for (uint32_t h = 0; h < holes; ++h)
        hole[h] = {double(random.below(width)), double(random.below(height)), 1.0 + random.below(width / 8 + 1)};

    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double dx = (x - cx) / rx;
            const double dy = (y - cy) / ry;
            if (dx * dx + dy * dy > 1.0)
                continue;
            bool in_hole = false;
            for (uint32_t h = 0; h < holes; ++h) {
                const double hx = x - hole[h].x;
                const double hy = y - hole[h].y;
                in_hole = in_hole || hx * hx + hy * hy < hole[h].r * hole[h].r;
            }
            if (in_hole)
                continue;
            // Wide bands of one colour give long runs; a speckled band gives short ones.
            unsigned colour = base;
            // The pattern repeats every 12 rows: 0 to 3 base, 4 to 7 stripe, 8 to 11 base with a
            // random colour on every third diagonal.
            if ((y / 4) % 3 == 1)
                colour = stripe;
            else if ((y / 4) % 3 == 2 && (x + y) % 3 == 0)
                colour = 1 + random.below(colours - 1);
            picture.set(x, y, static_cast<unsigned char>(colour));
        }
    }
    // A single pixel picture is always drawn.
    if (width * height == 1)
        picture.set(0, 0, static_cast<unsigned char>(base));
    return picture;
}

std::vector<SpriteSize> bench_sprite_sizes(uint32_t count, bool multiple_of_8)
{
    // With a fixed seed and three draws a picture, a larger `count` only extends the list, and
    // rounding widths leaves the heights unchanged.
    SpriteRandom random(2026);
    std::vector<SpriteSize> sizes;
    for (uint32_t i = 0; i < count; ++i) {
        const bool large = random.below(100) < 4;
        uint32_t w = large ? 96 + random.below(160) : 16 + random.below(81);
        const uint32_t h = large ? 96 + random.below(160) : 16 + random.below(81);
        if (multiple_of_8)
            w = w / 8 * 8 == 0 ? 8 : w / 8 * 8;
        sizes.push_back({w > 255 ? 255 : w, h > 255 ? 255 : h});
    }
    return sizes;
}

}  // namespace pixfmt
