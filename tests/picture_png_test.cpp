// The index a picture's transparent pixels get in its PNG file, over sizes
// that do and do not fill the eight-pixel steps of the quick pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pixdump/shared/picture_png.h"

namespace {

struct Chosen {
    int index;
    bool has_transparent;
};

Chosen choose(const std::vector<unsigned char>& indices, const std::vector<unsigned char>& mask, int preferred)
{
    Chosen c{};
    c.index = choose_transparent_index(indices.data(), mask.data(), indices.size(), preferred, &c.has_transparent);
    return c;
}

}  // namespace

TEST(TransparentIndex, PreferredUnlessDrawnThenTheLowestFree)
{
    for (const size_t pixels : {size_t(1), size_t(7), size_t(8), size_t(13), size_t(64), size_t(67)}) {
        for (size_t at = 0; at < pixels; at += (pixels > 16 ? 5 : 1)) {
            const std::string what = std::to_string(pixels) + " pixels, at " + std::to_string(at);
            // Index 0 transparent everywhere, index 1 drawn at `at`.
            std::vector<unsigned char> indices(pixels, 0), mask(pixels, 255);
            indices[at] = 1;
            mask[at] = 0;
            const Chosen free0 = choose(indices, mask, 0);
            EXPECT_EQ(free0.index, pixels > 1 ? 0 : -1) << what;
            EXPECT_EQ(free0.has_transparent, pixels > 1) << what;
            // The preferred index drawn at `at`: the lowest index not drawn.
            indices[at] = 0;
            if (pixels > 1) {
                EXPECT_EQ(choose(indices, mask, 0).index, 1) << what;
            }
            // A transparent pixel holding the preferred index does not draw it.
            mask[at] = 255;
            EXPECT_EQ(choose(indices, mask, 0).index, 0) << what;
            // 4bpp: 255 preferred, never drawn.
            EXPECT_EQ(choose(indices, mask, 255).index, 255) << what;
        }
    }
}

TEST(TransparentIndex, NoneWithoutTransparentPixelsOrAFreeIndex)
{
    std::vector<unsigned char> indices(300), mask(300, 0);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<unsigned char>(i);
    const Chosen opaque = choose(indices, mask, 0);
    EXPECT_EQ(opaque.index, -1);
    EXPECT_FALSE(opaque.has_transparent);
    mask[299] = 255;  // every index drawn, one pixel transparent
    const Chosen full = choose(indices, mask, 0);
    EXPECT_EQ(full.index, -1);
    EXPECT_TRUE(full.has_transparent);
    mask[7] = mask[263] = 255;  // index 7 drawn nowhere now
    EXPECT_EQ(choose(indices, mask, 0).index, 7);
}
