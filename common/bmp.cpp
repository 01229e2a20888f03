#include "common/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/stdio_file.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = 14 + kInfoHeaderSize;
constexpr uint32_t kColourTableSize = 256 * 4;

// Rows are padded to a multiple of 4 bytes; file sizes must fit the 32-bit field.
bool layout(int32_t width, int32_t height, uint32_t bytes_per_pixel, uint32_t pixel_offset, uint32_t* row_bytes,
            uint32_t* padded_row, uint32_t* file_size)
{
    if (width < 0 || height < 0)
        return false;
    uint64_t row = 0;
    uint64_t rows = 0;
    uint64_t total = 0;
    const uint64_t limit = 0xFFFFFFFFu;
    if (!checked_mul(uint64_t(width), bytes_per_pixel, &row, limit))
        return false;
    const uint64_t padded = (row + 3) / 4 * 4;
    if (!checked_mul(padded, uint64_t(height), &rows, limit) || !checked_add(rows, pixel_offset, &total, limit))
        return false;
    *row_bytes = uint32_t(row);
    *padded_row = uint32_t(padded);
    *file_size = uint32_t(total);
    return true;
}

void put_headers(unsigned char* p, int32_t width, int32_t height, uint32_t file_size, uint32_t pixel_offset,
                 int bits_per_pixel)
{
    p[0] = 'B';
    p[1] = 'M';
    write_long_le_buf(p + 2, file_size);
    write_long_le_buf(p + 6, 0);
    write_long_le_buf(p + 10, pixel_offset);
    write_long_le_buf(p + 14, kInfoHeaderSize);
    write_long_le_buf(p + 18, uint32_t(width));
    write_long_le_buf(p + 22, uint32_t(height));
    write_short_le_buf(p + 26, 1);
    write_short_le_buf(p + 28, bits_per_pixel);
    // compression, image size, two resolutions, colours used, important colours
    memset(p + 30, 0, kHeadersSize - 30);
}

// The bottom row of the top-down buffer goes first.
void put_rows(unsigned char* p, const unsigned char* data, int32_t height, uint32_t row_bytes, uint32_t padded_row)
{
    for (int32_t k = 1; k <= height; ++k) {
        if (row_bytes != 0)
            memcpy(p, data + size_t(height - k) * row_bytes, row_bytes);
        memset(p + row_bytes, 0, padded_row - row_bytes);
        p += padded_row;
    }
}

int save_image(const char* fname, const std::vector<unsigned char>& image)
{
    StdioFile file = open_stdio_file(fname, "wb");
    if (!file)
        return BMP_CANNOT_CREATE;
    // The image is handed over in one write; a stream buffer would only add a copy.
    setvbuf(file.get(), nullptr, _IONBF, 0);
    const size_t put = fwrite(image.data(), 1, image.size(), file.get());
    if (close_stdio_file(file) != 0 || put != image.size()) {
        remove(fname);
        return BMP_CANNOT_WRITE;
    }
    return BMP_OK;
}

void end_program_on_failure(const char* fname, int result)
{
    if (result == BMP_OK)
        return;
    if (result == BMP_CANNOT_CREATE)
        printf("\nCan't open file %s. Aborting.\n", fname);
    else
        printf("\nCan't write file %s. Aborting.\n", fname);
    exit(1);
}

}  // namespace

int build_bmp_idx(std::vector<unsigned char>& out, int32_t width, int32_t height, const unsigned char* pal,
                  const unsigned char* data, int red, int green, int blue, int mult)
{
    const uint32_t pixel_offset = kHeadersSize + kColourTableSize;
    uint32_t row_bytes = 0, padded_row = 0, file_size = 0;
    if (!layout(width, height, 1, pixel_offset, &row_bytes, &padded_row, &file_size))
        return BMP_BAD_SIZE;
    out.resize(file_size);
    unsigned char* p = out.data();
    put_headers(p, width, height, file_size, pixel_offset, 8);
    unsigned char* table = p + kHeadersSize;
    // Only the low 8 bits of each product are kept: with mult 4 a 6-bit
    // component of 63 gives 252, and a stored 64 wraps to 0.
    for (int i = 0; i < 256; ++i) {
        table[4 * i + 0] = static_cast<unsigned char>(pal[3 * i + blue] * mult);
        table[4 * i + 1] = static_cast<unsigned char>(pal[3 * i + green] * mult);
        table[4 * i + 2] = static_cast<unsigned char>(pal[3 * i + red] * mult);
        table[4 * i + 3] = 0;
    }
    put_rows(p + pixel_offset, data, height, row_bytes, padded_row);
    return BMP_OK;
}

int build_bmp_24b(std::vector<unsigned char>& out, int32_t width, int32_t height, const unsigned char* data)
{
    const uint32_t pixel_offset = kHeadersSize;
    uint32_t row_bytes = 0, padded_row = 0, file_size = 0;
    if (!layout(width, height, 3, pixel_offset, &row_bytes, &padded_row, &file_size))
        return BMP_BAD_SIZE;
    out.resize(file_size);
    put_headers(out.data(), width, height, file_size, pixel_offset, 24);
    put_rows(out.data() + pixel_offset, data, height, row_bytes, padded_row);
    return BMP_OK;
}

int save_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                 const unsigned char* data, int red, int green, int blue, int mult)
{
    try {
        std::vector<unsigned char> image;
        const int built = build_bmp_idx(image, width, height, pal, data, red, green, blue, mult);
        return built != BMP_OK ? built : save_image(fname, image);
    } catch (const std::bad_alloc&) {
        return BMP_BAD_SIZE;
    }
}

int save_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data)
{
    try {
        std::vector<unsigned char> image;
        const int built = build_bmp_24b(image, width, height, data);
        return built != BMP_OK ? built : save_image(fname, image);
    } catch (const std::bad_alloc&) {
        return BMP_BAD_SIZE;
    }
}

void write_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                   const unsigned char* data, int red, int green, int blue, int mult)
{
    end_program_on_failure(fname, save_bmp_idx(fname, width, height, pal, data, red, green, blue, mult));
}

void write_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data)
{
    end_program_on_failure(fname, save_bmp_24b(fname, width, height, data));
}
