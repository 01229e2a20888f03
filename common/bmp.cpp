#include "common/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/output_file.h"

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

// Copies a row in 16-byte blocks: the last block may read and write up to 15
// bytes past the row, so the caller allows it only where both have room.
inline void copy_row_in_blocks(unsigned char* dst, const unsigned char* src, uint32_t n)
{
    for (uint32_t i = 0; i < n; i += 16)
        memcpy(dst + i, src + i, 16);
}

// The bottom row of the top-down buffer goes first. A block that overruns
// its row writes into this row's padding or into rows written after it, and
// reads from rows further down the buffer; so a row is copied in blocks only
// when both the file image and the pixel buffer extend past the last block.
// Short rows gain from it: memcpy's own dispatch costs more than a few blocks.
void put_rows(unsigned char* p, const unsigned char* data, int32_t height, uint32_t row_bytes, uint32_t padded_row)
{
    const uint32_t padding = padded_row - row_bytes;
    const size_t blocks = (size_t{row_bytes} + 15) / 16 * 16;
    const size_t image_size = size_t(height) * padded_row;
    const size_t data_size = size_t(height) * row_bytes;
    size_t out = 0;  // offsets of the row in the file image and in the pixel buffer
    size_t in = data_size;
    for (int32_t k = 1; k <= height; ++k) {
        in -= row_bytes;
        const unsigned char* row = data + in;
        if (blocks <= 256 && out + blocks <= image_size && in + blocks <= data_size)
            copy_row_in_blocks(p, row, row_bytes);
        else
            memcpy(p, row, row_bytes);
        for (uint32_t i = 0; i < padding; ++i)
            p[row_bytes + i] = 0;
        p += padded_row;
        out += padded_row;
    }
}

// The file appears whole or not at all; a file of that name from before is
// replaced only by a complete one.
int save_image(const char* fname, const ByteBuffer& image)
{
    switch (save_output_file(fname, image.data(), image.size(), OUTPUT_IN_PLACE, nullptr)) {
    case OUTPUT_OK:
        return BMP_OK;
    case OUTPUT_CANNOT_CREATE:
    case OUTPUT_STOPPED:  // as the classic tools always said it
        return BMP_CANNOT_CREATE;
    default:
        return BMP_CANNOT_WRITE;
    }
}

void end_program_on_failure(const char* fname, int result)
{
    if (result == BMP_OK)
        return;
    print_bmp_failure(fname, result);
    exit(1);
}

// Only the low 8 bits of each product are kept: with mult 4 a 6-bit
// component of 63 gives 252, and a stored 64 wraps to 0.
void make_colour_table(BMP_BUFFER& buffer, const unsigned char* pal, int red, int green, int blue, int mult)
{
    const int args[4] = {red, green, blue, mult};
    if (buffer.has_table && memcmp(buffer.table_args, args, sizeof args) == 0 &&
        memcmp(buffer.table_palette.data(), pal, buffer.table_palette.size()) == 0)
        return;
    unsigned char* table = buffer.table.data();
    for (int i = 0; i < 256; ++i) {
        table[4 * i + 0] = static_cast<unsigned char>(pal[3 * i + blue] * mult);
        table[4 * i + 1] = static_cast<unsigned char>(pal[3 * i + green] * mult);
        table[4 * i + 2] = static_cast<unsigned char>(pal[3 * i + red] * mult);
        table[4 * i + 3] = 0;
    }
    memcpy(buffer.table_palette.data(), pal, buffer.table_palette.size());
    memcpy(buffer.table_args, args, sizeof args);
    buffer.has_table = true;
}

}  // namespace

void print_bmp_failure(const char* fname, int result)
{
    if (result == BMP_CANNOT_CREATE)
        printf("\nCan't open file %s. Aborting.\n", fname);
    else
        printf("\nCan't write file %s. Aborting.\n", fname);
}

int begin_bmp_idx(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* pal, int red, int green,
                  int blue, int mult, PICTURE_RASTER* rows)
{
    const uint32_t pixel_offset = kHeadersSize + kColourTableSize;
    uint32_t row_bytes = 0, padded_row = 0, file_size = 0;
    if (!layout(width, height, 1, pixel_offset, &row_bytes, &padded_row, &file_size))
        return BMP_BAD_SIZE;
    if (!resize_checked(buffer.image, file_size))
        return BMP_NO_MEMORY;
    make_colour_table(buffer, pal, red, green, blue, mult);
    unsigned char* p = buffer.image.data();
    put_headers(p, width, height, file_size, pixel_offset, 8);
    memcpy(p + kHeadersSize, buffer.table.data(), kColourTableSize);
    // The bottom row is stored first.
    rows->top = p + pixel_offset + (height > 0 ? size_t(height - 1) * padded_row : 0);
    rows->stride = -ptrdiff_t(padded_row);
    rows->padding = padded_row - row_bytes;
    return BMP_OK;
}

int build_bmp_idx(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* pal,
                  const unsigned char* data, int red, int green, int blue, int mult)
{
    PICTURE_RASTER rows;
    const int begun = begin_bmp_idx(buffer, width, height, pal, red, green, blue, mult, &rows);
    if (begun != BMP_OK)
        return begun;
    const uint32_t row_bytes = uint32_t(width);
    put_rows(buffer.image.data() + kHeadersSize + kColourTableSize, data, height, row_bytes, row_bytes + rows.padding);
    return BMP_OK;
}

int save_built_bmp(const BMP_BUFFER& buffer, const char* fname)
{
    return save_image(fname, buffer.image);
}

int build_bmp_24b(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* data)
{
    const uint32_t pixel_offset = kHeadersSize;
    uint32_t row_bytes = 0, padded_row = 0, file_size = 0;
    if (!layout(width, height, 3, pixel_offset, &row_bytes, &padded_row, &file_size))
        return BMP_BAD_SIZE;
    if (!resize_checked(buffer.image, file_size))
        return BMP_NO_MEMORY;
    put_headers(buffer.image.data(), width, height, file_size, pixel_offset, 24);
    put_rows(buffer.image.data() + pixel_offset, data, height, row_bytes, padded_row);
    return BMP_OK;
}

int save_bmp_idx(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                 const unsigned char* data, int red, int green, int blue, int mult)
{
    const int built = build_bmp_idx(buffer, width, height, pal, data, red, green, blue, mult);
    return built != BMP_OK ? built : save_image(fname, buffer.image);
}

int save_bmp_24b(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height, const unsigned char* data)
{
    const int built = build_bmp_24b(buffer, width, height, data);
    return built != BMP_OK ? built : save_image(fname, buffer.image);
}

void write_bmp_idx_buffered(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height,
                            const unsigned char* pal, const unsigned char* data, int red, int green, int blue, int mult)
{
    end_program_on_failure(fname, save_bmp_idx(buffer, fname, width, height, pal, data, red, green, blue, mult));
}

void write_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                   const unsigned char* data, int red, int green, int blue, int mult)
{
    BMP_BUFFER buffer;
    write_bmp_idx_buffered(buffer, fname, width, height, pal, data, red, green, blue, mult);
}

void write_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data)
{
    BMP_BUFFER buffer;
    end_program_on_failure(fname, save_bmp_24b(buffer, fname, width, height, data));
}
