// The colour matcher: pixels' colours back to a palette's indices, with the
// tie rule (the original's index, else the lowest), the nearest colour
// under --remap nearest, and the refusals that name the first pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/colour_match.h"
#include "tools/actordump/inf_write.h"

using pixfmt::MatchPalette;
using pixfmt::MatchReport;
using pixfmt::MatchResult;
using pixfmt::Picture;
using pixfmt::Remap;
using pixfmt::RgbaImage;

namespace {

// Entry i is (i, 255 - i, 7) but for the duplicates named: entry 9 has
// entry 3's colour, entry 200 entry 5's.
MatchPalette duplicate_palette()
{
    MatchPalette palette;
    for (unsigned i = 0; i < 256; ++i) {
        palette.colours[3 * i] = static_cast<unsigned char>(i);
        palette.colours[3 * i + 1] = static_cast<unsigned char>(255 - i);
        palette.colours[3 * i + 2] = 7;
    }
    for (int c = 0; c < 3; ++c) {
        palette.colours[3 * 9 + size_t(c)] = palette.colours[3 * 3 + size_t(c)];
        palette.colours[3 * 200 + size_t(c)] = palette.colours[3 * 5 + size_t(c)];
    }
    return palette;
}

struct Pixel {
    unsigned r, g, b, a;
};

Pixel entry(const MatchPalette& palette, unsigned i, unsigned alpha = 255)
{
    return {palette.colours[3 * i], palette.colours[3 * i + 1], palette.colours[3 * i + 2], alpha};
}

// One row of pixels: an asymmetric picture of width 3 and height 2 when
// `width` is 3.
RgbaImage image_of(const std::vector<Pixel>& pixels, uint32_t width)
{
    RgbaImage image;
    image.width = width;
    image.height = uint32_t(pixels.size()) / width;
    for (const Pixel& p : pixels)
        for (unsigned c : {p.r, p.g, p.b, p.a})
            image.rgba.push_back(static_cast<unsigned char>(c));
    return image;
}

// The picture as text: the index of each drawn pixel, '.' for transparent.
std::string indices(const Picture& picture)
{
    std::string text;
    for (size_t i = 0; i < picture.index.size(); ++i)
        text += (picture.opaque[i] ? std::to_string(picture.index[i]) : std::string(".")) + " ";
    return text;
}

TEST(ColourMatch, ExactColoursTiesAndTransparency)
{
    const MatchPalette palette = duplicate_palette();
    // 3's colour where the original had 9, 3 and 17; 5's where it had 200;
    // a transparent pixel; 42.
    const RgbaImage image =
        image_of({entry(palette, 3), entry(palette, 3), entry(palette, 3), entry(palette, 5), {1, 2, 3, 0},
                  entry(palette, 42)},
                 3);
    const std::vector<unsigned char> original = {9, 3, 17, 200, 0, 42};
    struct Case {
        const char* name;
        const unsigned char* original;
        const char* expected;
    } cases[] = {
        {"ties keep the original's index", original.data(), "9 3 3 200 . 42 "},
        {"ties without an original take the lowest", nullptr, "3 3 3 5 . 42 "},
    };
    for (const Case& c : cases) {
        Picture picture;
        MatchReport report;
        ASSERT_EQ(pixfmt::match_colours(image, palette, c.original, Remap::None, &picture, &report), MatchResult::Ok)
            << c.name;
        EXPECT_EQ(picture.width, 3u);
        EXPECT_EQ(picture.height, 2u);
        EXPECT_EQ(indices(picture), c.expected) << c.name;
        EXPECT_EQ(picture.index[4], 0) << "index 0 under transparent pixels";
        EXPECT_EQ(report.moved + report.alpha_decided, 0u);
    }
}

TEST(ColourMatch, RefusalsNameTheFirstPixelAndCountTheRest)
{
    const MatchPalette palette = duplicate_palette();
    const Pixel outside{1, 1, 1, 255};
    const Pixel partial = entry(palette, 4, 127);
    struct Case {
        std::vector<Pixel> pixels;
        MatchResult result;
        uint32_t x, y;
        Pixel at;
        uint64_t faults;
    } cases[] = {
        {{entry(palette, 1), entry(palette, 2), outside, outside, {1, 1, 1, 0}, outside}, MatchResult::OutsidePalette,
         2, 0, outside, 3},
        {{entry(palette, 1), entry(palette, 2), entry(palette, 3), partial, outside, partial},
         MatchResult::PartlyTransparent, 0, 1, partial, 2},
    };
    for (const Case& c : cases) {
        Picture picture;
        MatchReport report;
        EXPECT_EQ(pixfmt::match_colours(image_of(c.pixels, 3), palette, nullptr, Remap::None, &picture, &report),
                  c.result);
        EXPECT_TRUE(picture.index.empty());
        EXPECT_EQ(report.x, c.x);
        EXPECT_EQ(report.y, c.y);
        EXPECT_EQ(report.rgba[0], c.at.r);
        EXPECT_EQ(report.rgba[1], c.at.g);
        EXPECT_EQ(report.rgba[2], c.at.b);
        EXPECT_EQ(report.rgba[3], c.at.a);
        EXPECT_EQ(report.faults, c.faults);
    }
}

TEST(ColourMatch, NearestByDistanceWithTheTieRule)
{
    const MatchPalette palette = duplicate_palette();
    // 3's colour + (0, 0, 1): nearest 3 and 9 (tie: original 9, else 3);
    // (10, 244, 7) lies between 10 (10, 245, 7) and 11 (11, 244, 7), at
    // distance 1 from both: the lowest unless the original had 11; alpha
    // 128 drawn, 127 not.
    const Pixel off3{3, 252, 8, 255};
    const Pixel between{10, 244, 7, 255};
    const RgbaImage image = image_of({off3, off3, between, between, entry(palette, 6, 128), entry(palette, 6, 127)}, 3);
    const std::vector<unsigned char> original = {9, 0, 10, 11, 0, 6};
    Picture picture;
    MatchReport report;
    ASSERT_EQ(pixfmt::match_colours(image, palette, original.data(), Remap::Nearest, &picture, &report),
              MatchResult::Ok);
    EXPECT_EQ(indices(picture), "9 3 10 11 6 . ");
    EXPECT_EQ(report.moved, 4u);
    EXPECT_EQ(report.alpha_decided, 2u);
    ASSERT_EQ(pixfmt::match_colours(image, palette, nullptr, Remap::Nearest, &picture, &report), MatchResult::Ok);
    EXPECT_EQ(indices(picture), "3 3 10 10 6 . ");
}

// A 4bpp picture may draw entries 0 to 15 only; a BMP file without a mask
// marks transparency with entry 255's colour, which is matched too.
TEST(ColourMatch, DrawableEntriesAndTheTransparentEntry)
{
    MatchPalette palette = duplicate_palette();
    palette.drawable = 16;
    palette.transparent = 255;
    const RgbaImage image = image_of({entry(palette, 15), entry(palette, 255), entry(palette, 200)}, 3);
    Picture picture;
    MatchReport report;
    EXPECT_EQ(pixfmt::match_colours(image, palette, nullptr, Remap::None, &picture, &report),
              MatchResult::Ok) << "200 has 5's colour";
    EXPECT_EQ(indices(picture), "15 . 5 ");
    const RgbaImage outside = image_of({entry(palette, 16)}, 1);
    EXPECT_EQ(pixfmt::match_colours(outside, palette, nullptr, Remap::None, &picture, &report),
              MatchResult::OutsidePalette);
    ASSERT_EQ(pixfmt::match_colours(outside, palette, nullptr, Remap::Nearest, &picture, &report), MatchResult::Ok);
    EXPECT_EQ(indices(picture), "15 ");
    EXPECT_TRUE(pixfmt::palette_has_ties(palette));
    EXPECT_FALSE(pixfmt::palette_has_ties(MatchPalette{palette.colours, 3, -1}));
}

TEST(ColourMatch, BufferOfTheWrongSizeIsRefused)
{
    RgbaImage image = image_of({{0, 255, 7, 255}, {0, 255, 7, 255}}, 2);
    image.height = 2;
    Picture picture;
    MatchReport report;
    EXPECT_EQ(pixfmt::match_colours(image, duplicate_palette(), nullptr, Remap::None, &picture, &report),
              MatchResult::BadInput);
}

TEST(InfWrite, GroupStartsAsLittleEndianValues)
{
    pixfmt::Bytes out{1, 2, 3};
    ASSERT_EQ(pixfmt::write_inf({4, 0x12345678, 65535}, {}, &out), pixfmt::InfWriteResult::Ok);
    EXPECT_EQ(out, (pixfmt::Bytes{4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0, 0}));
    ASSERT_EQ(pixfmt::write_inf({7}, {9, 8}, &out), pixfmt::InfWriteResult::Ok);
    EXPECT_EQ(out, (pixfmt::Bytes{7, 0, 0, 0, 9, 8}));
    ASSERT_EQ(pixfmt::write_inf({}, {}, &out), pixfmt::InfWriteResult::Ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pixfmt::write_inf({1}, {1, 2, 3, 4}, &out), pixfmt::InfWriteResult::TooLarge);
    EXPECT_TRUE(out.empty());
}

}  // namespace
