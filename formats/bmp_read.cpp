#include "formats/bmp_read.h"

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

int read_checked(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    if (data == nullptr || size < 2)
        return BMP_READ_TRUNCATED;
    if (data[0] != 'B' || data[1] != 'M')
        return BMP_READ_NOT_BMP;
    if (size < kFileHeader + 4)
        return BMP_READ_TRUNCATED;
    const uint32_t pixels_at = uint32_t(read_long_le_buf(data + 10));
    const uint32_t header = uint32_t(read_long_le_buf(data + 14));
    if (!known_header(header))
        return BMP_READ_HEADER_KIND;
    if (size < kFileHeader + header)
        return BMP_READ_TRUNCATED;
    const int32_t width = read_long_le_buf(data + 18);
    const int32_t height = read_long_le_buf(data + 22);
    const uint16_t planes = read_short_le_buf(data + 26);
    const uint16_t bits = read_short_le_buf(data + 28);
    const uint32_t compression = uint32_t(read_long_le_buf(data + 30));
    const uint32_t colours_used = uint32_t(read_long_le_buf(data + 46));
    if (planes != 1)
        return BMP_READ_BAD_HEADER;
    if (bits != 8)
        return BMP_READ_NOT_8BIT;
    if (compression == kBiRle8 || compression == kBiRle4)
        return BMP_READ_RLE;
    if (compression != kBiRgb)
        return BMP_READ_COMPRESSED;
    // A negative height stores the rows top-down.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return BMP_READ_BAD_HEADER;
    const bool top_down = height < 0;
    const uint32_t rows = top_down ? uint32_t(-int64_t{height}) : uint32_t(height);
    if (uint32_t(width) > limits.max_width || rows > limits.max_height)
        return BMP_READ_TOO_LARGE;
    // 0 entries means as many as 8 bits can index.
    const uint32_t colours = colours_used == 0 ? 256 : colours_used;
    if (colours > 256)
        return BMP_READ_BAD_HEADER;
    const uint64_t table_at = kFileHeader + header;
    const uint64_t table_end = table_at + 4 * uint64_t{colours};
    if (pixels_at < table_end)
        return BMP_READ_BAD_HEADER;
    // Each row is padded to a multiple of 4 bytes.
    const uint64_t stride = (uint64_t(width) + 3) / 4 * 4;
    uint64_t pixel_bytes = 0;
    uint64_t pixels_end = 0;
    if (!checked_mul(stride, rows, &pixel_bytes) || !checked_add(pixels_at, pixel_bytes, &pixels_end) ||
        pixels_end > size)
        return BMP_READ_TRUNCATED;

    image.width = uint32_t(width);
    image.height = rows;
    image.colours = colours;
    // Table entries are blue, green, red and a reserved byte.
    for (uint32_t i = 0; i < colours; ++i) {
        const unsigned char* entry = data + table_at + 4 * i;
        image.palette[3 * i] = entry[2];
        image.palette[3 * i + 1] = entry[1];
        image.palette[3 * i + 2] = entry[0];
    }
    image.index.resize(size_t(image.width) * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint32_t stored = top_down ? y : rows - 1 - y;
        const unsigned char* in = data + pixels_at + stored * stride;
        unsigned char* out = image.index.data() + size_t(y) * image.width;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (in[x] >= colours)
                return BMP_READ_INDEX_PAST_TABLE;
            out[x] = in[x];
        }
    }
    return BMP_READ_OK;
}

}  // namespace

int read_bmp8(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    image = IndexedImage{};
    int result = BMP_READ_OK;
    try {
        result = read_checked(image, data, size, limits);
    } catch (const std::bad_alloc&) {
        result = BMP_READ_NO_MEMORY;
    } catch (const std::length_error&) {
        result = BMP_READ_NO_MEMORY;
    }
    if (result != BMP_READ_OK)
        image = IndexedImage{};
    return result;
}

const char* bmp_read_result_text(int result)
{
    switch (result) {
    case BMP_READ_OK:
        return "read";
    case BMP_READ_NOT_BMP:
        return "not a BMP file";
    case BMP_READ_TRUNCATED:
        return "the file is cut short";
    case BMP_READ_HEADER_KIND:
        return "a BMP header kind that is not read (only BITMAPINFOHEADER and its later versions are)";
    case BMP_READ_BAD_HEADER:
        return "an impossible BMP header field";
    case BMP_READ_NOT_8BIT:
        return "not 8 bits per pixel";
    case BMP_READ_RLE:
        return "run-length encoded rows, which are not read";
    case BMP_READ_COMPRESSED:
        return "compressed or bit-field rows, which are not read";
    case BMP_READ_TOO_LARGE:
        return "the picture is larger than allowed";
    case BMP_READ_INDEX_PAST_TABLE:
        return "a pixel's index lies past the end of the colour table";
    case BMP_READ_NO_MEMORY:
        return "out of memory";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
