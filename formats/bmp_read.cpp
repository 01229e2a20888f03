#include "formats/bmp_read.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/byteorder.h"
#include "common/checked_size.h"

namespace pixfmt {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;

// BITMAPINFOHEADER and the versions that extend it; each starts with its
// fields in the same places.
bool known_header(uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// The fields of the headers that say where the rows are and how they are
// laid out, each checked against the length of the data.
struct BmpLayout {
    uint32_t width = 0;
    uint32_t rows = 0;
    bool top_down = false;
    uint16_t bits = 0;
    uint32_t colours = 0;  // colour table entries (8 bits a pixel)
    uint64_t table_at = 0;
    uint32_t pixels_at = 0;
    uint64_t stride = 0;  // bytes a row, padded to a multiple of 4
    bool alpha = false;   // 32 bits a pixel: the fourth byte is alpha
    bool rle8 = false;    // 8 bits a pixel, run-length encoded (BI_RLE8)
};

// `true_colour`: 24 and 32 bits a pixel are read too, not only 8.
BmpReadResult read_layout(const unsigned char* data, size_t size, const ReadLimits& limits, bool true_colour,
                          BmpLayout* layout)
{
    if (data == nullptr || size < 2)
        return BmpReadResult::Truncated;
    if (data[0] != 'B' || data[1] != 'M')
        return BmpReadResult::NotBmp;
    if (size < kFileHeader + 4)
        return BmpReadResult::Truncated;
    const uint32_t pixels_at = uint32_t(read_long_le_buf(data + 10));
    const uint32_t header = uint32_t(read_long_le_buf(data + 14));
    if (!known_header(header))
        return BmpReadResult::HeaderKind;
    if (size < kFileHeader + header)
        return BmpReadResult::Truncated;
    const int32_t width = read_long_le_buf(data + 18);
    const int32_t height = read_long_le_buf(data + 22);
    const uint16_t planes = read_short_le_buf(data + 26);
    const uint16_t bits = read_short_le_buf(data + 28);
    const uint32_t compression = uint32_t(read_long_le_buf(data + 30));
    const uint32_t colours_used = uint32_t(read_long_le_buf(data + 46));
    if (planes != 1)
        return BmpReadResult::BadHeader;
    if (bits != 8 && !(true_colour && (bits == 24 || bits == 32)))
        return true_colour ? BmpReadResult::Bits : BmpReadResult::Not8bit;
    // Editors write RLE8 where it is smaller (ImageMagick does for pictures
    // without transparency); its rows are bottom-up, as no height is negative.
    const bool rle8 = compression == kBiRle8 && bits == 8 && height > 0;
    if ((compression == kBiRle8 || compression == kBiRle4) && !rle8)
        return BmpReadResult::Rle;
    uint64_t table_at = kFileHeader + header;
    bool alpha = false;
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        // The masks follow a 40-byte header, or are its successors' first
        // fields: the same bytes. Only the byte-aligned layout of 32-bit
        // pixels is read: blue, green, red and alpha (or nothing) a byte each.
        const bool masks_in_header = header >= 52;
        const uint64_t masks_end = kFileHeader + 40 + (compression == kBiAlphaBitfields || header >= 56 ? 16 : 12);
        if (bits != 32)
            return BmpReadResult::Compressed;
        if (size < masks_end)
            return BmpReadResult::Truncated;
        const uint32_t red = uint32_t(read_long_le_buf(data + 54));
        const uint32_t green = uint32_t(read_long_le_buf(data + 58));
        const uint32_t blue = uint32_t(read_long_le_buf(data + 62));
        const uint32_t alpha_mask = masks_end - kFileHeader - 40 == 16 ? uint32_t(read_long_le_buf(data + 66)) : 0;
        if (red != 0xFF0000u || green != 0xFF00u || blue != 0xFFu || (alpha_mask != 0 && alpha_mask != 0xFF000000u))
            return BmpReadResult::Compressed;
        alpha = alpha_mask != 0;
        if (!masks_in_header)
            table_at = masks_end;
    } else if (compression != kBiRgb && !rle8) {
        return BmpReadResult::Compressed;
    }
    // A negative height stores the rows top-down.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return BmpReadResult::BadHeader;
    layout->top_down = height < 0;
    layout->rows = layout->top_down ? uint32_t(-int64_t{height}) : uint32_t(height);
    layout->width = uint32_t(width);
    if (uint32_t(width) > limits.max_width || layout->rows > limits.max_height)
        return BmpReadResult::TooLarge;
    // 8 bits: 0 entries means as many as 8 bits can index. True colour
    // needs no table; one may be there all the same.
    const uint32_t colours = bits == 8 && colours_used == 0 ? 256 : colours_used;
    if (bits == 8 ? colours > 256 : colours > (1u << 24))
        return BmpReadResult::BadHeader;
    const uint64_t table_end = table_at + 4 * uint64_t{colours};
    if (pixels_at < table_end)
        return BmpReadResult::BadHeader;
    // Each row is padded to a multiple of 4 bytes.
    const uint64_t stride = (uint64_t(width) * (bits / 8) + 3) / 4 * 4;
    uint64_t pixel_bytes = 0;
    uint64_t pixels_end = 0;
    if (rle8 ? pixels_at >= size
             : !checked_mul(stride, uint64_t(layout->rows), &pixel_bytes) ||
                   !checked_add(uint64_t(pixels_at), pixel_bytes, &pixels_end) || pixels_end > size)
        return BmpReadResult::Truncated;
    layout->rle8 = rle8;
    layout->width = uint32_t(width);
    layout->bits = bits;
    layout->colours = colours;
    layout->table_at = table_at;
    layout->pixels_at = pixels_at;
    layout->stride = stride;
    layout->alpha = alpha;
    return BmpReadResult::Ok;
}

const unsigned char* stored_row(const unsigned char* data, const BmpLayout& layout, uint32_t y)
{
    const uint32_t stored = layout.top_down ? y : layout.rows - 1 - y;
    return data + layout.pixels_at + stored * layout.stride;
}

// BI_RLE8 rows, bottom row first: a pair (n, index) draws n pixels of
// index; 0 then 0 ends a row, 0 then 1 the picture, 0 then 2 moves right dx
// and up dy, 0 then n (3 or more) gives n indices as they are, padded to an
// even count. Pixels no run reaches are index 0. Pixels past a row's end
// are dropped: ImageMagick encodes a row's padding bytes as pixels too.
// Data that end before the end of the picture are refused. Every step reads
// at least two bytes and writes at most a row, so the work is bound by the
// data's length and the picture's size.
BmpReadResult decode_rle8(const unsigned char* in, size_t size, const BmpLayout& layout, unsigned char* out)
{
    const uint32_t width = layout.width;
    uint32_t x = 0, row = 0;  // row 0 is the bottom row
    // Writes what of `count` pixels from x falls inside the picture.
    const auto draw = [&](const unsigned char* indices, unsigned char single, unsigned count) {
        const uint32_t inside = row < layout.rows ? std::min<uint32_t>(count, width - std::min(x, width)) : 0;
        unsigned char* at = out + size_t(layout.rows - 1 - std::min(row, layout.rows - 1)) * width + x;
        for (uint32_t i = 0; i < inside; ++i) {
            const unsigned char index = indices != nullptr ? indices[i] : single;
            if (index >= layout.colours)
                return BmpReadResult::IndexPastTable;
            at[i] = index;
        }
        x += count;
        return BmpReadResult::Ok;
    };
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned count = in[at], second = in[at + 1];
        at += 2;
        BmpReadResult drawn = BmpReadResult::Ok;
        if (count != 0) {
            drawn = draw(nullptr, static_cast<unsigned char>(second), count);
        } else if (second == 0) {
            x = 0;
            ++row;
        } else if (second == 1) {
            return BmpReadResult::Ok;
        } else if (second == 2) {
            if (at + 2 > size)
                return BmpReadResult::Truncated;
            x += in[at];
            row += in[at + 1];
            at += 2;
        } else {
            const size_t padded = (size_t(second) + 1) / 2 * 2;
            if (at + padded > size)
                return BmpReadResult::Truncated;
            drawn = draw(in + at, 0, second);
            at += padded;
        }
        if (drawn != BmpReadResult::Ok)
            return drawn;
        // x and row only grow by a byte a step: they stay far from wrapping
        // for any data a 32-bit offset reaches; held at the edge all the same.
        x = std::min(x, width);
        row = std::min(row, layout.rows);
    }
    return BmpReadResult::Truncated;
}

BmpReadResult read_indexed(IndexedImage& image, const unsigned char* data, size_t size, const BmpLayout& layout)
{
    image.width = layout.width;
    image.height = layout.rows;
    image.colours = layout.colours;
    // Table entries are blue, green, red and a reserved byte.
    for (uint32_t i = 0; i < layout.colours; ++i) {
        const unsigned char* entry = data + layout.table_at + 4 * i;
        image.palette[3 * i] = entry[2];
        image.palette[3 * i + 1] = entry[1];
        image.palette[3 * i + 2] = entry[0];
    }
    image.index.resize(size_t(image.width) * layout.rows);
    if (layout.rle8)
        return decode_rle8(data + layout.pixels_at, size - layout.pixels_at, layout, image.index.data());
    for (uint32_t y = 0; y < layout.rows; ++y) {
        const unsigned char* in = stored_row(data, layout, y);
        unsigned char* out = image.index.data() + size_t(y) * image.width;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (in[x] >= layout.colours)
                return BmpReadResult::IndexPastTable;
            out[x] = in[x];
        }
    }
    return BmpReadResult::Ok;
}

BmpReadResult read_checked(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    BmpLayout layout;
    const BmpReadResult result = read_layout(data, size, limits, false, &layout);
    return result != BmpReadResult::Ok ? result : read_indexed(image, data, size, layout);
}

BmpReadResult read_rgba_checked(RgbaImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    BmpLayout layout;
    BmpReadResult result = read_layout(data, size, limits, true, &layout);
    if (result != BmpReadResult::Ok)
        return result;
    if (layout.bits == 8) {
        IndexedImage indexed;
        result = read_indexed(indexed, data, size, layout);
        if (result != BmpReadResult::Ok)
            return result;
        image.rgba.resize(indexed.index.size() * 4);
        for (size_t i = 0; i < indexed.index.size(); ++i) {
            const unsigned char* c = &indexed.palette[3 * size_t(indexed.index[i])];
            unsigned char* p = &image.rgba[4 * i];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    } else {
        const size_t step = layout.bits / 8;
        image.rgba.resize(size_t(layout.width) * layout.rows * 4);
        for (uint32_t y = 0; y < layout.rows; ++y) {
            const unsigned char* in = stored_row(data, layout, y);
            unsigned char* out = &image.rgba[size_t(y) * layout.width * 4];
            for (uint32_t x = 0; x < layout.width; ++x, in += step, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = layout.alpha ? in[3] : 255;
            }
        }
    }
    image.width = layout.width;
    image.height = layout.rows;
    return BmpReadResult::Ok;
}

}  // namespace

BmpReadResult read_bmp_size(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height)
{
    // Limits of 0 stop the headers' checks at the size, with the layout's
    // width and rows set: nothing after them is looked at.
    BmpLayout layout;
    const BmpReadResult result = read_layout(data, size, ReadLimits{0, 0}, true, &layout);
    if (result != BmpReadResult::TooLarge)
        return result;
    *width = layout.width;
    *height = layout.rows;
    return BmpReadResult::Ok;
}

BmpReadResult read_bmp8(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    image = IndexedImage{};
    BmpReadResult result = BmpReadResult::Ok;
    try {
        result = read_checked(image, data, size, limits);
    } catch (const std::bad_alloc&) {
        result = BmpReadResult::NoMemory;
    } catch (const std::length_error&) {
        result = BmpReadResult::NoMemory;
    }
    if (result != BmpReadResult::Ok)
        image = IndexedImage{};
    return result;
}

BmpReadResult read_rgba_bmp(RgbaImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    image = RgbaImage{};
    BmpReadResult result = BmpReadResult::Ok;
    try {
        result = read_rgba_checked(image, data, size, limits);
    } catch (const std::bad_alloc&) {
        result = BmpReadResult::NoMemory;
    } catch (const std::length_error&) {
        result = BmpReadResult::NoMemory;
    }
    if (result != BmpReadResult::Ok)
        image = RgbaImage{};
    return result;
}

const char* bmp_read_result_text(BmpReadResult result)
{
    switch (result) {
    case BmpReadResult::Ok:
        return "read";
    case BmpReadResult::NotBmp:
        return "not a BMP file";
    case BmpReadResult::Truncated:
        return "the file is cut short";
    case BmpReadResult::HeaderKind:
        return "a BMP header kind that is not read (only BITMAPINFOHEADER and its later versions are)";
    case BmpReadResult::BadHeader:
        return "an impossible BMP header field";
    case BmpReadResult::Not8bit:
        return "not 8 bits per pixel";
    case BmpReadResult::Rle:
        return "run-length encoded rows, which are not read";
    case BmpReadResult::Compressed:
        return "compressed or bit-field rows, which are not read";
    case BmpReadResult::TooLarge:
        return "the picture is larger than allowed";
    case BmpReadResult::IndexPastTable:
        return "a pixel's index lies past the end of the colour table";
    case BmpReadResult::NoMemory:
        return "out of memory";
    case BmpReadResult::Bits:
        return "neither 8, 24 nor 32 bits per pixel";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
