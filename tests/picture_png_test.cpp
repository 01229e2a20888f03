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
    c.index =
        pixdump::choose_transparent_index(indices.data(), mask.data(), indices.size(), preferred, &c.has_transparent);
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

// Against a plain count of the indices drawn: pictures of every length up
// to 40 (so every n % 8 of the quick pass's tail), the preferred index
// 0, 255 or another, drawn by the body or only in the tail, with colour 0
// drawn in the last n % 8 pixels, or held only by transparent pixels there.
TEST(TransparentIndex, AgreesWithACountOfTheDrawnIndices)
{
    const auto expected = [](const std::vector<unsigned char>& indices, const std::vector<unsigned char>& mask,
                             int preferred) {
        bool drawn[256] = {};
        bool any = false;
        for (size_t i = 0; i < indices.size(); ++i) {
            any = any || mask[i] != 0;
            drawn[indices[i]] = drawn[indices[i]] || mask[i] == 0;
        }
        if (!any)
            return -1;
        if (!drawn[preferred])
            return preferred;
        for (int i = 0; i < 256; ++i)
            if (!drawn[i])
                return i;
        return -1;
    };
    int other_than_preferred = 0;
    for (size_t pixels = 1; pixels <= 40; ++pixels) {
        const size_t tail = pixels % 8;
        for (const int preferred : {0, 255, 3}) {
            for (int pattern = 0; pattern < 6; ++pattern) {
                // Index 1 drawn and one pixel transparent, as most pictures have.
                std::vector<unsigned char> indices(pixels, 1), mask(pixels, 0);
                mask[0] = 255;
                indices[0] = static_cast<unsigned char>(preferred);
                const size_t last = pixels - 1;
                switch (pattern) {
                case 0:  // the preferred index drawn in the body, colour 0 in the tail
                    if (pixels > 8)
                        indices[1] = static_cast<unsigned char>(preferred);
                    if (tail > 0)
                        indices[last] = 0;
                    break;
                case 1:  // the preferred index drawn only in the tail
                    if (tail > 0)
                        indices[last] = static_cast<unsigned char>(preferred);
                    break;
                case 2:  // colour 0 only in the tail, transparent there
                    if (tail > 0) {
                        indices[last] = 0;
                        mask[last] = 255;
                    }
                    break;
                case 3:  // the preferred index drawn in the body, 0 and 2 drawn in the tail
                    if (pixels > 8)
                        indices[2] = static_cast<unsigned char>(preferred);
                    for (size_t i = pixels - tail; i < pixels; ++i)
                        indices[i] = static_cast<unsigned char>(i % 2 == 0 ? 0 : 2);
                    break;
                case 4:  // everything drawn in the body, the tail transparent
                    for (size_t i = 0; i < pixels - tail; ++i)
                        indices[i] = static_cast<unsigned char>(i % 4 == 0 ? preferred : i % 4);
                    for (size_t i = pixels - tail; i < pixels; ++i)
                        mask[i] = 255;
                    mask[0] = 255;
                    break;
                default:  // every pixel the preferred index, transparent but the last
                    indices.assign(pixels, static_cast<unsigned char>(preferred));
                    mask.assign(pixels, 255);
                    mask[last] = 0;
                    break;
                }
                const std::string what = std::to_string(pixels) + " pixels, preferred " + std::to_string(preferred) +
                                         ", pattern " + std::to_string(pattern);
                const int want = expected(indices, mask, preferred);
                other_than_preferred += want >= 0 && want != preferred;
                EXPECT_EQ(choose(indices, mask, preferred).index, want) << what;
            }
        }
    }
    EXPECT_GT(other_than_preferred, 100);
}
