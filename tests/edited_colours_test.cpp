// Edited files read for a pair whose colours are known: the indices as they
// are where the file keeps the pair's palette, its colours (to be matched)
// where an editor rewrote the palette or saved true colour; and the
// true-colour BMP files read as their colours, rows padded and either way up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bmp_read.h"
#include "formats/edited_picture.h"
#include "formats/png_read.h"
#include "testdata/png_variants.h"
#include "common/encoded_picture.h"
#include "testdata/builders.h"

using pixfmt::Bytes;
using pixfmt::EditedForm;
using pixfmt::Picture;

namespace {

// Asymmetric, 3 wide (a BMP row of 9 or 12 bytes, padded to 12), index 0 drawn.
const Picture kPicture = pixfmt::picture_from_rows({"01.", "2.3"});

pixfmt::Rgb256 pair_colours()
{
    pixfmt::Rgb256 rgb{};
    const Bytes pal = pixfmt::sample_palette();
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(pal[i] * 4);
    return rgb;
}

// The picture's colours as 24-bit or 32-bit samples of a true-colour PNG
// (transparent pixels alpha 0 with colour 0).
Bytes true_colour_png(const Picture& p, bool alpha)
{
    const pixfmt::Rgb256 rgb = pair_colours();
    pixfmt::PngVariant v;
    v.width = p.width;
    v.height = p.height;
    v.colour_type = alpha ? 6 : 2;
    for (size_t i = 0; i < p.index.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            v.samples.push_back(p.opaque[i] || !alpha ? rgb[3 * p.index[i] + size_t(c)] : 0);
        if (alpha)
            v.samples.push_back(p.opaque[i] ? 255 : 0);
    }
    return pixfmt::png_variant(v);
}

// kPicture in grey levels: index i as level 10 i.
Bytes grey_png()
{
    pixfmt::PngVariant v;
    v.width = kPicture.width;
    v.height = kPicture.height;
    v.colour_type = 0;
    for (unsigned char index : kPicture.index)
        v.samples.push_back(uint16_t(index * 10));
    return pixfmt::png_variant(v);
}

// The picture as an indexed PNG whose palette lists the drawn colours in
// reverse order, as an editor that rewrites the palette leaves it; entry 0
// fully transparent.
Bytes rewritten_palette_png(const Picture& p)
{
    const pixfmt::Rgb256 rgb = pair_colours();
    pixfmt::PngVariant v;
    v.width = p.width;
    v.height = p.height;
    v.palette = {0, 0, 0};
    v.trns = {0};
    const std::vector<unsigned> order = {3, 2, 1, 0};  // file entry k + 1 holds pair index order[k]
    for (unsigned index : order)
        for (int c = 0; c < 3; ++c)
            v.palette.push_back(rgb[3 * index + size_t(c)]);
    for (size_t i = 0; i < p.index.size(); ++i)
        v.samples.push_back(p.opaque[i] ? uint16_t(1 + (3 - p.index[i])) : 0);
    return pixfmt::png_variant(v);
}

// A true-colour BMP file of the picture's colours, bottom-up or top-down:
// 24 bits (BI_RGB) or 32 bits with an alpha mask (BI_BITFIELDS, a V5 header).
Bytes true_colour_bmp(const Picture& p, int bits, bool top_down)
{
    const pixfmt::Rgb256 rgb = pair_colours();
    const uint32_t header = bits == 32 ? 124 : 40;
    const uint32_t stride = (p.width * uint32_t(bits / 8) + 3) / 4 * 4;
    const uint32_t at = 14 + header;
    const int32_t height = top_down ? -int32_t(p.height) : int32_t(p.height);
    Bytes out = pixfmt::concat({Bytes{'B', 'M'}, pixfmt::le32(at + stride * p.height), pixfmt::le32(0),
                                pixfmt::le32(at),
                                pixfmt::le32(header), pixfmt::le32(p.width), pixfmt::le32(uint32_t(height)),
                                pixfmt::le16(1), pixfmt::le16(uint16_t(bits)), pixfmt::le32(bits == 32 ? 3 : 0),
                                pixfmt::le32(stride * p.height), pixfmt::le32(2835), pixfmt::le32(2835),
                                pixfmt::le32(0), pixfmt::le32(0)});
    if (bits == 32)
        out = pixfmt::concat({out, pixfmt::le32(0xFF0000), pixfmt::le32(0xFF00), pixfmt::le32(0xFF),
                              pixfmt::le32(0xFF000000u)});
    out.resize(at, 0);
    for (uint32_t r = 0; r < p.height; ++r) {
        const uint32_t y = top_down ? r : p.height - 1 - r;
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t i = size_t(y) * p.width + x;
            const unsigned char* c = &rgb[3 * size_t(p.index[i])];
            out.insert(out.end(), {c[2], c[1], c[0]});
            if (bits == 32)
                out.push_back(p.opaque[i] ? 255 : 0);
        }
        out.resize(out.size() + stride - p.width * uint32_t(bits / 8), 0);
    }
    return out;
}

// The colours a viewer shows of the picture: alpha 0 (colour as given)
// where transparent unless `all_opaque`.
std::vector<unsigned> expected_alpha(const Picture& p, bool all_opaque)
{
    std::vector<unsigned> alpha;
    for (unsigned char o : p.opaque)
        alpha.push_back(o || all_opaque ? 255u : 0u);
    return alpha;
}

TEST(EditedColours, IndicesWhereThePaletteIsKeptColoursWhereNot)
{
    const pixfmt::Rgb256 colours = pair_colours();
    const Bytes bmp_kept = pixfmt::bmp8_file(kPicture.width, kPicture.height, kPicture.index,
                                             Bytes(colours.begin(), colours.end()), 256, false);
    struct Case {
        const char* what;
        Bytes file;
        int kind;
        EditedForm form;
        bool all_opaque;  // the colours' alpha: a BMP file has none
    } cases[] = {
        {"indexed PNG, the pair's palette", pixfmt::png_variant(pixfmt::indexed_variant(kPicture, 8, 256)),
         pixfmt::EDITED_PNG, EditedForm::Indices, false},
        {"8-bit BMP, the pair's palette", bmp_kept, pixfmt::EDITED_BMP, EditedForm::Indices, false},
        {"indexed PNG, a rewritten palette", rewritten_palette_png(kPicture), pixfmt::EDITED_PNG, EditedForm::Colours,
         false},
        {"RGB PNG", true_colour_png(kPicture, false), pixfmt::EDITED_PNG, EditedForm::Colours, true},
        {"RGBA PNG", true_colour_png(kPicture, true), pixfmt::EDITED_PNG, EditedForm::Colours, false},
        {"24-bit BMP, bottom-up", true_colour_bmp(kPicture, 24, false), pixfmt::EDITED_BMP, EditedForm::Colours, true},
        {"32-bit BMP with alpha, top-down", true_colour_bmp(kPicture, 32, true), pixfmt::EDITED_BMP,
         EditedForm::Colours, false},
    };
    pixfmt::EditedPictureRules rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pixfmt::EditedFile file;
        pixfmt::EditedPictureFault fault;
        ASSERT_EQ(pixfmt::read_edited_file(c.file.data(), c.file.size(), c.kind, nullptr, 0, rules, &colours, false,
                                           &file, &fault),
                  pixfmt::EditedPictureResult::Ok)
            << pixfmt::edited_picture_fault_text(pixfmt::EditedPictureResult::Unreadable, c.kind, fault, rules);
        ASSERT_EQ(file.form, c.form);
        if (c.form == EditedForm::Indices) {
            // indexed_variant draws every pixel; a BMP file's index 0 is transparent.
            Picture want = kPicture;
            for (size_t i = 0; i < want.index.size(); ++i)
                want.opaque[i] = c.kind == pixfmt::EDITED_PNG || want.index[i] != 0;
            EXPECT_EQ(file.picture.index, want.index);
            EXPECT_EQ(file.picture.opaque, want.opaque);
            continue;
        }
        ASSERT_EQ(file.colours.width, kPicture.width);
        ASSERT_EQ(file.colours.height, kPicture.height);
        const std::vector<unsigned> alpha = expected_alpha(kPicture, c.all_opaque);
        for (size_t i = 0; i < kPicture.index.size(); ++i) {
            EXPECT_EQ(file.colours.rgba[4 * i + 3], alpha[i]) << "pixel " << i;
            if (alpha[i] == 0)
                continue;
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(file.colours.rgba[4 * i + k], colours[3 * size_t(kPicture.index[i]) + k]) << "pixel " << i;
        }
    }
}

// A grey PNG file gives its levels as colours, opaque.
TEST(EditedColours, GreyLevelsAsColours)
{
    const pixfmt::Rgb256 colours = pair_colours();
    const Bytes grey = grey_png();
    pixfmt::EditedFile file;
    pixfmt::EditedPictureFault fault;
    ASSERT_EQ(pixfmt::read_edited_file(grey.data(), grey.size(), pixfmt::EDITED_PNG, nullptr, 0,
                                       pixfmt::EditedPictureRules{}, &colours, false, &file, &fault),
              pixfmt::EditedPictureResult::Ok);
    ASSERT_EQ(file.form, EditedForm::Colours);
    for (size_t i = 0; i < kPicture.index.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(file.colours.rgba[4 * i + c], c == 3 ? 255 : 10 * kPicture.index[i]) << i;
}

// Without the pair's colours a true-colour file is refused as before; a
// partly transparent entry gives colours only when the caller asks.
TEST(EditedColours, RefusalsWithoutThePaletteOrForPartialAlpha)
{
    const pixfmt::Rgb256 colours = pair_colours();
    pixfmt::EditedPictureRules rules;
    pixfmt::EditedFile file;
    pixfmt::EditedPictureFault fault;
    const Bytes rgb = true_colour_png(kPicture, false);
    EXPECT_EQ(pixfmt::read_edited_file(rgb.data(), rgb.size(), pixfmt::EDITED_PNG, nullptr, 0, rules, nullptr, false,
                                       &file, &fault),
              pixfmt::EditedPictureResult::Unreadable);
    EXPECT_EQ(fault.detail, static_cast<int>(pixfmt::PngReadResult::TrueColour));
    pixfmt::PngVariant partial = pixfmt::indexed_variant(kPicture, 8, 256);
    partial.trns.assign(256, 255);
    partial.trns[2] = 100;
    const Bytes png = pixfmt::png_variant(partial);
    EXPECT_EQ(pixfmt::read_edited_file(png.data(), png.size(), pixfmt::EDITED_PNG, nullptr, 0, rules, &colours, false,
                                       &file, &fault),
              pixfmt::EditedPictureResult::PartlyTransparent);
    ASSERT_EQ(pixfmt::read_edited_file(png.data(), png.size(), pixfmt::EDITED_PNG, nullptr, 0, rules, &colours, true,
                                       &file, &fault),
              pixfmt::EditedPictureResult::Ok);
    EXPECT_EQ(file.form, EditedForm::Colours);
    EXPECT_EQ(file.colours.rgba[4 * 3 + 3], 100);
}

TEST(EditedColours, TrueColourBmpFaults)
{
    const pixfmt::ReadLimits limits;
    pixfmt::RgbaImage image;
    Bytes bmp = true_colour_bmp(kPicture, 24, false);
    bmp[28] = 16;
    EXPECT_EQ(pixfmt::read_rgba_bmp(image, bmp.data(), bmp.size(), limits), pixfmt::BmpReadResult::Bits);
    bmp = true_colour_bmp(kPicture, 32, false);
    bmp[54] = 0x1F;  // a red mask of 5 bits
    EXPECT_EQ(pixfmt::read_rgba_bmp(image, bmp.data(), bmp.size(), limits), pixfmt::BmpReadResult::Compressed);
    bmp = true_colour_bmp(kPicture, 32, false);
    for (size_t cut = 0; cut < bmp.size(); ++cut)
        EXPECT_NE(pixfmt::read_rgba_bmp(image, bmp.data(), cut, limits), pixfmt::BmpReadResult::Ok) << cut;
    EXPECT_TRUE(image.rgba.empty());
}

}  // namespace
