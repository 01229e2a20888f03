// Pictures as editors save them, read for packing: the indices whatever the
// PNG file's bit depth and interlacing, transparency from tRNS, a mask or a
// BMP file's transparent index, and every fault with what it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/edited_picture.h"
#include "testdata/png_variants.h"
#include "formats/png_write.h"
#include "testdata/builders.h"

using pixfmt::Bytes;
using pixfmt::Picture;

namespace {

// Asymmetric, 5 wide, index 0 drawn and transparent pixels beside it.
const Picture kPicture = pixfmt::picture_from_rows({"01..3", ".2z1.", "....3"});

// The defaults put no effective bound on the 8-bit indices and take index 0 of a BMP file as
// transparent; the tests pass -1 as bmp_transparent for a file in which no index is transparent.
pixfmt::EditedPictureRules rules(unsigned max_index = 255, int bmp_transparent = 0)
{
    pixfmt::EditedPictureRules r;
    r.max_index = max_index;
    r.bmp_transparent = bmp_transparent;
    return r;
}

// What one reading gave: the result code, the picture and the fault as text, kept together so that
// a failed comparison can print the reason.
struct Read {
    pixfmt::EditedPictureResult result;
    Picture picture;
    std::string fault;
};

// Reads a file held in memory. A null mask is passed on as a null pointer with length 0, which
// means there is no mask. The text is asked for whatever the result, and for Ok it is "read", as
// the table of faults expects.
Read read(const Bytes& file, int kind, const Bytes* mask, const pixfmt::EditedPictureRules& r)
{
    Read out;
    pixfmt::EditedPictureFault fault;
    out.result = pixfmt::read_edited_picture(file.data(), file.size(), kind, mask ? mask->data() : nullptr,
                                             mask ? mask->size() : 0, r, &out.picture, &fault);
    out.fault = pixfmt::edited_picture_fault_text(out.result, kind, fault, r);
    return out;
}

// Compares the indices of transparent pixels too, so the wanted picture must hold the value the
// reader leaves under them. The ASSERT leaves just this helper when the reading failed: the
// calling test goes on with its next picture.
void expect_picture(const Read& got, const Picture& want, const std::string& what)
{
    ASSERT_EQ(got.result, pixfmt::EditedPictureResult::Ok) << what << ": " << got.fault;
    EXPECT_EQ(got.picture.width, want.width) << what;
    EXPECT_EQ(got.picture.height, want.height) << what;
    EXPECT_EQ(got.picture.opaque, want.opaque) << what;
    EXPECT_EQ(got.picture.index, want.index) << what;
}

}  // namespace

// Index 35 is fully transparent by tRNS; it stands under kPicture's
// transparent pixels at every bit depth that holds it, else index 3 does
// (and kPicture's own 3s become transparent too).
TEST(EditedPicture, IndicesAndTransparencyAtEveryBitDepth)
{
    for (const int depth : {1, 2, 4, 8}) {
        for (const bool interlaced : {false, true}) {
            const unsigned colours = 1u << depth;
            // Of these depths only 8 bits can hold 35; with 2, 4 or 16 colours entry 1 is the
            // transparent one.
            const unsigned transparent = colours > 35 ? 35 : 1;
            Picture stored = kPicture;
            Picture want = kPicture;
            for (size_t i = 0; i < stored.index.size(); ++i) {
                // The modulo folds drawn indices into the palette. At depth 4 the z, 35, becomes
                // 35 % 16 = 3 and stays drawn; at depth 1 both 3 and 35 become 1, which is the
                // transparent entry.
                stored.index[i] = static_cast<unsigned char>(stored.opaque[i] ? stored.index[i] % colours : transparent);
                // Decided from the stored index and not from kPicture, since a drawn pixel may
                // have been folded onto the transparent entry. At depth 8 this makes the z
                // transparent as well.
                const bool drawn = stored.index[i] != transparent;
                want.opaque[i] = drawn ? 1 : 0;
                // The reader must give index 0 under a transparent pixel, whichever entry the file
                // used there.
                want.index[i] = drawn ? stored.index[i] : 0;
            }
            pixfmt::PngVariant v = pixfmt::indexed_variant(stored, depth, colours);
            v.interlaced = interlaced;
            // A PNG file may have fewer tRNS bytes than palette entries, and the entries past its
            // end are opaque. At depth 8 there are 36 bytes for 256 colours, the last of them 0.
            v.trns.assign(transparent + 1, 255);
            v.trns[transparent] = 0;
            expect_picture(read(pixfmt::png_variant(v), pixfmt::EDITED_PNG, nullptr, rules()), want,
                           "depth " + std::to_string(depth) + (interlaced ? ", interlaced" : ""));
        }
    }
}

// With a mask, a PNG file's pixels are transparent where the mask or tRNS
// says so; a BMP file's where the mask alone says so.
TEST(EditedPicture, AMaskBesideThePicture)
{
    std::vector<unsigned char> mask;
    // One byte for each pixel, row by row; 255 marks a pixel as transparent and 0 leaves it to the
    // file's own rule.
    Bytes marked(kPicture.index.size(), 0);
    marked[0] = 255;  // the drawn index 0 at the top left
    pixfmt::write_mask_png(mask, kPicture.width, kPicture.height, marked.data());
    const Bytes mask_file(mask.begin(), mask.end());
    pixfmt::Rgb256 palette{};
    std::vector<unsigned char> png;
    // The transparent pixels get index 40, which no drawn pixel of kPicture uses, and 40 is then
    // named as the transparent index of the PNG file. Both sources are thus at work in one
    // reading: the mask for the first pixel, tRNS for the others.
    Bytes index = kPicture.index;
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = kPicture.opaque[i] ? index[i] : 40;
    pixfmt::write_indexed_png(png, kPicture.width, kPicture.height, index.data(), palette, 40);
    Picture want = kPicture;
    // Only the flag has to change here, as the pixel's index is already 0.
    want.opaque[0] = 0;
    expect_picture(read(Bytes(png.begin(), png.end()), pixfmt::EDITED_PNG, &mask_file, rules()), want, "PNG");

    // This file is read three times below, by mask, by index 0 and with no transparent index, so
    // that the differences come from the arguments alone.
    const Bytes bmp = pixfmt::bmp8_file(kPicture.width, kPicture.height, kPicture.index, Bytes(768, 7), 256, true);
    // The rules still name index 0 as transparent, but the mask replaces that rule: the pixels of
    // index 0 other than the first one must come out as drawn.
    Picture by_mask = kPicture;
    for (size_t i = 0; i < by_mask.opaque.size(); ++i)
        by_mask.opaque[i] = i == 0 ? 0 : 1;
    by_mask.index[0] = 0;
    expect_picture(read(bmp, pixfmt::EDITED_BMP, &mask_file, rules()), by_mask, "BMP with a mask");
    // Without one, index 0 is the transparent one; with -1 none is.
    Picture by_index = kPicture;
    // The drawn 0 at the top left is lost here, since without a mask the reader cannot tell it
    // from the background.
    for (size_t i = 0; i < by_index.opaque.size(); ++i)
        by_index.opaque[i] = kPicture.index[i] != 0;
    expect_picture(read(bmp, pixfmt::EDITED_BMP, nullptr, rules()), by_index, "BMP, index 0");
    Picture none = kPicture;
    none.opaque.assign(none.opaque.size(), 1);
    expect_picture(read(bmp, pixfmt::EDITED_BMP, nullptr, rules(255, -1)), none, "BMP, no index");
}

// Each row gives one file, an optional mask and the rules, with the result and the exact text
// expected. Most texts carry numbers taken from the fault or the rules, so these are checked as
// well.
TEST(EditedPicture, FaultsAndWhatTheyName)
{
    // Serves in three rows: as a picture without palette indices, as a file of the wrong kind, and
    // as a mask that fits the 2 x 2 BMP picture.
    pixfmt::PngVariant grey;
    grey.width = 2;
    grey.height = 2;
    grey.colour_type = 0;
    grey.samples = {0, 0, 255, 0};
    const Bytes grey_png = pixfmt::png_variant(grey);
    // The indices run from 1 to 4, so with a highest index of 3 just the last pixel is at fault,
    // at column 1 and row 1 counted from 0.
    const Bytes small = pixfmt::bmp8_file(2, 2, Bytes{1, 2, 3, 4}, Bytes(768, 0), 16, false);
    // 300 rows pass the limit of 255 while the width of 1 stays within it, so the height alone
    // must be enough for a refusal.
    const Bytes tall_bmp = pixfmt::bmp8_file(1, 300, Bytes(300, 1), Bytes(768, 0), 2, false);
    std::vector<unsigned char> mask;
    pixfmt::write_mask_png(mask, 1, 1, Bytes{0}.data());
    const Bytes one_pixel(mask.begin(), mask.end());
    struct Case {
        const char* what;
        Bytes file;
        int kind;
        // Null where the row has no mask; otherwise it points to one of the files above, which
        // outlive the table.
        const Bytes* mask;
        pixfmt::EditedPictureRules rules;
        pixfmt::EditedPictureResult result;
        std::string fault;
    };
    pixfmt::EditedPictureRules small_limits;
    small_limits.limits = pixfmt::ReadLimits{255, 255};
    const Case cases[] = {
        {"a grey picture", grey_png, pixfmt::EDITED_PNG, nullptr, rules(), pixfmt::EditedPictureResult::Unreadable,
         "grey levels, not palette indices"},
        {"a PNG read as a BMP", grey_png, pixfmt::EDITED_BMP, nullptr, rules(), pixfmt::EditedPictureResult::Unreadable,
         "not a BMP file"},
        {"over the limits", tall_bmp, pixfmt::EDITED_BMP, nullptr, small_limits, pixfmt::EditedPictureResult::Unreadable,
         "the picture is larger than allowed"},
        {"an index over 3", small, pixfmt::EDITED_BMP, nullptr, rules(3), pixfmt::EditedPictureResult::IndexTooHigh,
         "pixel (1, 1) is drawn with index 4; these pictures draw indices 0 to 3"},
        {"a mask that is no grey PNG", small, pixfmt::EDITED_BMP, &small, rules(), pixfmt::EditedPictureResult::MaskUnreadable,
         "not a PNG file"},
        {"a mask of the picture's size", small, pixfmt::EDITED_BMP, &grey_png, rules(), pixfmt::EditedPictureResult::Ok, "read"},
        {"a mask of another size", small, pixfmt::EDITED_BMP, &one_pixel, rules(), pixfmt::EditedPictureResult::MaskSize,
         "the mask is 1 x 1, its picture 2 x 2"},
    };
    for (const Case& c : cases) {
        const Read got = read(c.file, c.kind, c.mask, c.rules);
        EXPECT_EQ(got.result, c.result) << c.what;
        EXPECT_EQ(got.fault, c.fault) << c.what;
        if (c.result != pixfmt::EditedPictureResult::Ok) {
            // A failed reading must hand back no partial picture, even where the fault was found
            // after the pixels could be read, as with an index that is too high or a mask of
            // another size.
            EXPECT_EQ(got.picture.width, 0u) << c.what;
            EXPECT_TRUE(got.picture.index.empty() && got.picture.opaque.empty()) << c.what;
        }
    }
}
