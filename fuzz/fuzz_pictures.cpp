// The readers of pictures that come back from editors, over arbitrary
// bytes: the indexed PNG reader, the mask reader, the RGBA reader and the
// BMP reader each give one of their result codes, an empty picture unless
// they read one, and a picture within the limits whose every index lies in
// its palette. What the PNG readers read, our writers write again and the
// readers read back alike; what the indexed reader reads, the RGBA reader
// shows as its palette and opacity say. Pack's reader of an edited picture
// and its mask gives one of its result codes, a picture only when it reads
// one, and then one within the limits whose transparent pixels hold 0 and
// whose drawn ones keep to its rules. Read for a pair whose colours are
// known, it gives its indices or its colours, and the colours match to the
// palette (refused, or every pixel to an entry it may draw with --remap
// nearest). The true-colour BMP reader shows what the 8-bit one reads as
// its colour table says.
#include <algorithm>

#include "formats/bmp_read.h"
#include "formats/colour_match.h"
#include "formats/edited_picture.h"
#include "formats/png_read.h"
#include "formats/png_write.h"
#include "fuzz/fuzz_support.h"

namespace {

const pixfmt::ReadLimits kLimits{256, 256};

bool within_limits(uint32_t width, uint32_t height, size_t pixels)
{
    return width >= 1 && height >= 1 && width <= kLimits.max_width && height <= kLimits.max_height &&
           pixels == size_t(width) * height;
}

void check_indexed(const pixfmt::IndexedImage& image, bool read)
{
    if (!read) {
        FUZZ_CHECK(image.width == 0 && image.height == 0 && image.index.empty() && image.colours == 0);
        return;
    }
    FUZZ_CHECK(within_limits(image.width, image.height, image.index.size()));
    FUZZ_CHECK(image.colours >= 1 && image.colours <= 256);
    for (unsigned char i : image.index)
        FUZZ_CHECK(i < image.colours);
    FUZZ_CHECK(std::all_of(image.palette.begin() + 3 * image.colours, image.palette.end(),
                           [](unsigned char b) { return b == 0; }));
}

// The RGBA reader's picture, compared with the indexed reader's when that
// one read the file whole.
void png_rgba(const uint8_t* raw, size_t size, const pixfmt::IndexedImage* indexed)
{
    pixfmt::RgbaImage image;
    const auto result = pixfmt::read_rgba_png(image, raw, size, kLimits);
    FUZZ_CHECK(result == pixfmt::PngReadResult::Ok || result == pixfmt::PngReadResult::NotPng ||
               result == pixfmt::PngReadResult::Truncated || result == pixfmt::PngReadResult::Corrupt ||
               result == pixfmt::PngReadResult::TooLarge || result == pixfmt::PngReadResult::ChunkTooLarge ||
               result == pixfmt::PngReadResult::NoMemory);
    if (result != pixfmt::PngReadResult::Ok) {
        FUZZ_CHECK(image.width == 0 && image.height == 0 && image.rgba.empty());
        FUZZ_CHECK(indexed == nullptr || result == pixfmt::PngReadResult::NoMemory);
        return;
    }
    FUZZ_CHECK(within_limits(image.width, image.height, image.rgba.size() / 4) && image.rgba.size() % 4 == 0);
    if (indexed != nullptr) {
        FUZZ_CHECK(indexed->width == image.width && indexed->height == image.height);
        for (size_t i = 0; i < indexed->index.size(); ++i) {
            const unsigned char* rgb = &indexed->palette[3 * size_t(indexed->index[i])];
            const unsigned char* got = &image.rgba[4 * i];
            FUZZ_CHECK(got[0] == rgb[0] && got[1] == rgb[1] && got[2] == rgb[2] &&
                       got[3] == indexed->alpha[indexed->index[i]]);
        }
    }
    std::vector<unsigned char> png;
    pixfmt::PngRowHeader header;
    header.width = image.width;
    header.height = image.height;
    header.colour = pixfmt::PNG_COLOUR_RGBA;
    header.filter = pixfmt::PNG_FILTER_ROWS_SUB_UP;
    pixfmt::PngRowWriter writer;
    auto written = pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, &png);
    for (uint32_t y = 0; y < image.height && written == pixfmt::PngWriteResult::Ok; ++y)
        written = pixfmt::png_rows_put(&writer, image.rgba.data() + size_t(y) * image.width * 4);
    FUZZ_CHECK(written == pixfmt::PngWriteResult::Ok);
    pixfmt::RgbaImage again;
    FUZZ_CHECK(pixfmt::read_rgba_png(again, png.data(), png.size(), kLimits) == pixfmt::PngReadResult::Ok);
    FUZZ_CHECK(again.rgba == image.rgba);
}

void png_indexed(const uint8_t* raw, size_t size)
{
    pixfmt::IndexedImage image;
    const auto result = pixfmt::read_indexed_png(image, raw, size, kLimits);
    FUZZ_CHECK(result >= pixfmt::PngReadResult::Ok && result <= pixfmt::PngReadResult::NoMemory);
    FUZZ_CHECK(result != pixfmt::PngReadResult::NotGrey && result != pixfmt::PngReadResult::MaskGreyLevel);
    const bool read = result == pixfmt::PngReadResult::Ok || result == pixfmt::PngReadResult::PartialAlpha;
    check_indexed(image, read);
    png_rgba(raw, size, read ? &image : nullptr);
    if (!read)
        return;
    std::vector<unsigned char> png;
    FUZZ_CHECK(pixfmt::write_indexed_png(png, image.width, image.height, image.index.data(), image.palette,
                                         pixfmt::kNoTransparentIndex) == pixfmt::PngWriteResult::Ok);
    pixfmt::IndexedImage again;
    FUZZ_CHECK(pixfmt::read_indexed_png(again, png.data(), png.size(), kLimits) == pixfmt::PngReadResult::Ok);
    FUZZ_CHECK(again.index == image.index && again.palette == image.palette);
}

void png_mask(const uint8_t* raw, size_t size)
{
    pixfmt::MaskImage mask;
    const auto result = pixfmt::read_mask_png(mask, raw, size, kLimits);
    FUZZ_CHECK(result >= pixfmt::PngReadResult::Ok && result <= pixfmt::PngReadResult::NoMemory);
    FUZZ_CHECK(result != pixfmt::PngReadResult::Grey && result != pixfmt::PngReadResult::TrueColour &&
               result != pixfmt::PngReadResult::PartialAlpha && result != pixfmt::PngReadResult::IndexPastPalette);
    if (result != pixfmt::PngReadResult::Ok && result != pixfmt::PngReadResult::MaskGreyLevel) {
        FUZZ_CHECK(mask.width == 0 && mask.height == 0 && mask.transparent.empty());
        return;
    }
    FUZZ_CHECK(within_limits(mask.width, mask.height, mask.transparent.size()));
    for (unsigned char t : mask.transparent)
        FUZZ_CHECK(t == 0 || t == 1);
    std::vector<unsigned char> png;
    FUZZ_CHECK(pixfmt::write_mask_png(png, mask.width, mask.height, mask.transparent.data()) == pixfmt::PngWriteResult::Ok);
    pixfmt::MaskImage again;
    FUZZ_CHECK(pixfmt::read_mask_png(again, png.data(), png.size(), kLimits) == pixfmt::PngReadResult::Ok);
    FUZZ_CHECK(again.transparent == mask.transparent);
}

void bmp(const uint8_t* raw, size_t size)
{
    pixfmt::IndexedImage image;
    const auto result = pixfmt::read_bmp8(image, raw, size, kLimits);
    FUZZ_CHECK(result >= pixfmt::BmpReadResult::Ok && result <= pixfmt::BmpReadResult::NoMemory);
    check_indexed(image, result == pixfmt::BmpReadResult::Ok);
    FUZZ_CHECK(image.alpha == pixfmt::opaque_alpha());
    pixfmt::RgbaImage rgba;
    const auto shown = pixfmt::read_rgba_bmp(rgba, raw, size, kLimits);
    FUZZ_CHECK(shown >= pixfmt::BmpReadResult::Ok && shown <= pixfmt::BmpReadResult::Bits && shown != pixfmt::BmpReadResult::Not8bit);
    if (shown != pixfmt::BmpReadResult::Ok) {
        FUZZ_CHECK(rgba.width == 0 && rgba.height == 0 && rgba.rgba.empty());
        FUZZ_CHECK(result != pixfmt::BmpReadResult::Ok || shown == pixfmt::BmpReadResult::NoMemory);
        return;
    }
    FUZZ_CHECK(within_limits(rgba.width, rgba.height, rgba.rgba.size() / 4) && rgba.rgba.size() % 4 == 0);
    if (result != pixfmt::BmpReadResult::Ok)
        return;
    FUZZ_CHECK(rgba.width == image.width && rgba.height == image.height);
    for (size_t i = 0; i < image.index.size(); ++i) {
        const unsigned char* rgb = &image.palette[3 * size_t(image.index[i])];
        const unsigned char* got = &rgba.rgba[4 * i];
        FUZZ_CHECK(got[0] == rgb[0] && got[1] == rgb[1] && got[2] == rgb[2] && got[3] == 255);
    }
}

// A pair's palette with colours twice (entry i is entry i / 2 * 2's), as
// game palettes hold them.
pixfmt::Rgb256 palette_with_ties()
{
    pixfmt::Rgb256 colours{};
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c)
            colours[3 * i + c] = static_cast<unsigned char>((i / 2 * 2) * (c + 1) * 37);
    return colours;
}

// The edited file read with the pair's colours known, and matched.
void edited_colours(const fuzzsup::Bytes& file, int kind, const fuzzsup::Bytes* mask,
                    const pixfmt::EditedPictureRules& rules, unsigned flags)
{
    static const pixfmt::Rgb256 colours = palette_with_ties();
    pixfmt::EditedFile edited;
    pixfmt::EditedPictureFault fault;
    const bool partial = (flags & 16) != 0;
    const auto result = pixfmt::read_edited_file(file.data(), file.size(), kind, mask ? mask->data() : nullptr,
                                                mask ? mask->size() : 0, rules, &colours, partial, &edited, &fault);
    FUZZ_CHECK(result >= pixfmt::EditedPictureResult::Ok && result <= pixfmt::EditedPictureResult::NoMemory);
    if (result != pixfmt::EditedPictureResult::Ok) {
        FUZZ_CHECK(edited.picture.index.empty() && edited.colours.rgba.empty());
        return;
    }
    if (edited.form == pixfmt::EditedForm::Indices) {
        FUZZ_CHECK(edited.colours.rgba.empty());
        FUZZ_CHECK(within_limits(edited.picture.width, edited.picture.height, edited.picture.index.size()));
        return;
    }
    const pixfmt::RgbaImage& image = edited.colours;
    FUZZ_CHECK(within_limits(image.width, image.height, image.rgba.size() / 4));
    pixfmt::MatchPalette palette;
    palette.colours = colours;
    palette.drawable = rules.max_index + 1;
    palette.transparent = kind == pixfmt::EDITED_BMP && mask == nullptr ? rules.bmp_transparent : -1;
    // The original: the file's own bytes, as arbitrary indices.
    std::vector<unsigned char> original(image.rgba.size() / 4);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = file[i % file.size()];
    const pixfmt::Remap remap = flags & 32 ? pixfmt::Remap::Nearest : pixfmt::Remap::None;
    pixfmt::Picture picture;
    pixfmt::MatchReport report;
    const pixfmt::MatchResult matched =
        pixfmt::match_colours(image, palette, flags & 64 ? original.data() : nullptr, remap, &picture, &report);
    if (matched != pixfmt::MatchResult::Ok) {
        FUZZ_CHECK(remap == pixfmt::Remap::None || matched == pixfmt::MatchResult::NoMemory);
        FUZZ_CHECK(picture.index.empty() && report.faults >= 1);
        FUZZ_CHECK(report.x < image.width && report.y < image.height);
        return;
    }
    FUZZ_CHECK(picture.width == image.width && picture.height == image.height);
    for (size_t i = 0; i < picture.index.size(); ++i) {
        const unsigned char* p = &image.rgba[4 * i];
        const unsigned index = picture.index[i];
        FUZZ_CHECK(picture.opaque[i] ? index < palette.drawable && int(index) != palette.transparent : index == 0);
        // A colour the palette holds keeps it.
        if (picture.opaque[i] && remap == pixfmt::Remap::None)
            FUZZ_CHECK(std::equal(p, p + 3, &colours[3 * size_t(index)]));
    }
}

// The whole input as a PNG or a BMP file, alone; and, after a byte of
// flags, a picture and a mask file with either rules.
void edited(const uint8_t* raw, size_t size)
{
    const auto check = [](const fuzzsup::Bytes& file, int kind, const fuzzsup::Bytes* mask, unsigned flags) {
        pixfmt::EditedPictureRules rules;
        rules.limits = kLimits;
        rules.max_index = flags & 2 ? 15 : 255;
        rules.bmp_transparent = flags & 4 ? 255 : 0;
        pixfmt::Picture picture;
        pixfmt::EditedPictureFault fault;
        const auto result = pixfmt::read_edited_picture(file.data(), file.size(), kind, mask ? mask->data() : nullptr,
                                                       mask ? mask->size() : 0, rules, &picture, &fault);
        FUZZ_CHECK(result >= pixfmt::EditedPictureResult::Ok && result <= pixfmt::EditedPictureResult::NoMemory);
        FUZZ_CHECK(!pixfmt::edited_picture_fault_text(result, kind, fault, rules).empty());
        if (mask == nullptr)
            FUZZ_CHECK(result != pixfmt::EditedPictureResult::MaskUnreadable && result != pixfmt::EditedPictureResult::MaskSize);
        if (result != pixfmt::EditedPictureResult::Ok) {
            FUZZ_CHECK(picture.width == 0 && picture.height == 0 && picture.index.empty() && picture.opaque.empty());
            return;
        }
        FUZZ_CHECK(within_limits(picture.width, picture.height, picture.index.size()));
        FUZZ_CHECK(picture.opaque.size() == picture.index.size());
        for (size_t i = 0; i < picture.index.size(); ++i) {
            FUZZ_CHECK(picture.opaque[i] == 0 || picture.opaque[i] == 1);
            FUZZ_CHECK(picture.opaque[i] ? picture.index[i] <= rules.max_index : picture.index[i] == 0);
        }
    };
    const auto check_colours = [](const fuzzsup::Bytes& file, int kind, const fuzzsup::Bytes* mask, unsigned flags) {
        pixfmt::EditedPictureRules rules;
        rules.limits = kLimits;
        rules.max_index = flags & 2 ? 15 : 255;
        rules.bmp_transparent = flags & 4 ? 255 : 0;
        if (!file.empty())
            edited_colours(file, kind, mask, rules, flags);
    };
    const fuzzsup::Bytes whole(raw, raw + size);
    check(whole, pixfmt::EDITED_PNG, nullptr, 0);
    check(whole, pixfmt::EDITED_BMP, nullptr, 0);
    if (size == 0)
        return;
    const fuzzsup::TwoFiles files = fuzzsup::split_two_files(raw + 1, size - 1, 8191);
    const unsigned flags = raw[0];
    check(files.first, flags & 1 ? pixfmt::EDITED_BMP : pixfmt::EDITED_PNG, flags & 8 ? nullptr : &files.second,
          flags);
    check_colours(files.first, flags & 1 ? pixfmt::EDITED_BMP : pixfmt::EDITED_PNG,
                  flags & 8 ? nullptr : &files.second, flags);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    png_indexed(raw, size);
    png_mask(raw, size);
    bmp(raw, size);
    edited(raw, size);
    return 0;
}
