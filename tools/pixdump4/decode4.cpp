#include "tools/pixdump4/decode4.h"

#include <algorithm>
#include <cstring>

namespace {

// For each byte value, its 8 bits laid out as 8 pixels (leftmost pixel from
// the top bit): planes[k][b] puts plane k's bit at bit k of each pixel byte,
// opaque[m] is 0xFF for each pixel whose mask bit is clear and transparent[m]
// for each pixel whose mask bit is set.
struct ChunkTables {
    unsigned char planes[4][256][8];
    unsigned char opaque[256][8];
    unsigned char transparent[256][8];
    constexpr ChunkTables() : planes(), opaque(), transparent()
    {
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < 8; ++i) {
                const int bit = (b >> (7 - i)) & 1;
                for (int k = 0; k < 4; ++k)
                    planes[k][b][i] = static_cast<unsigned char>(bit << k);
                opaque[b][i] = bit ? 0 : 0xFF;
                transparent[b][i] = bit ? 0xFF : 0;
            }
        }
    }
};
constexpr ChunkTables kTables;

inline uint64_t eight(const unsigned char (&pixels)[8])
{
    uint64_t v;
    memcpy(&v, pixels, sizeof v);
    return v;
}

// The colour indices of a chunk's 8 pixels, whatever their mask bits.
inline uint64_t colours(const unsigned char* chunk)
{
    return eight(kTables.planes[0][chunk[1]]) | eight(kTables.planes[1][chunk[2]]) |
           eight(kTables.planes[2][chunk[3]]) | eight(kTables.planes[3][chunk[4]]);
}

// What transparent pixels become: what the caller stored, a given value, or
// 255, which a table lookup and an OR give (the colours never reach bit 7).
enum class Fill { Kept, Value, Ones };

template <Fill kFill>
inline uint64_t decode_chunk(const unsigned char* chunk, const unsigned char* out, uint64_t fill)
{
    if constexpr (kFill == Fill::Ones) {
        return colours(chunk) | eight(kTables.transparent[chunk[0]]);
    } else {
        const uint64_t opaque = eight(kTables.opaque[chunk[0]]);
        uint64_t kept = fill;
        if constexpr (kFill == Fill::Kept)
            memcpy(&kept, out, sizeof kept);
        return (kept & ~opaque) | (colours(chunk) & opaque);
    }
}

// `n` chunks at `chunks` into the pixels of a row from column `x` on, of
// which `width` lie inside the picture: the chunks wholly inside, then at
// most one that is not, of which only the pixels inside are written.
template <Fill kFill>
void decode_span(const unsigned char* chunks, int32_t n, unsigned char* out, int32_t inside, uint64_t fill)
{
    const int32_t whole = std::min(n, inside / 8);
    for (int32_t i = 0; i < whole; ++i) {
        const uint64_t v = decode_chunk<kFill>(chunks + 5 * i, out + 8 * i, fill);
        memcpy(out + 8 * i, &v, sizeof v);
    }
    if (whole < n) {
        const size_t rest = size_t(inside - whole * 8);
        unsigned char pixels[8];
        memcpy(pixels, out + 8 * whole, rest);
        const uint64_t v = decode_chunk<kFill>(chunks + 5 * whole, pixels, fill);
        memcpy(pixels, &v, sizeof v);
        memcpy(out + 8 * whole, pixels, rest);
    }
}

constexpr uint64_t kLowBytes = 0x0101010101010101ull;

// One stream read serves as many whole rows as this holds (all of a picture
// of the TAB's largest sizes but the tallest wide ones), or part of a row
// longer than it.
constexpr size_t kReadBytes = 16384;

// Reads `wanted` bytes into `block`; a short read leaves the missing bytes 0
// and counts only what came, exactly as one read per chunk would.
size_t read_block(unsigned char* block, size_t wanted, FILE* fp)
{
    const size_t got = fread(block, 1, wanted, fp);
    if (got < wanted)
        memset(block + got, 0, wanted - got);
    return got;
}

template <Fill kFill>
int32_t decode_rows(unsigned char* top, ptrdiff_t stride, FILE* fp, int32_t width, int32_t height, uint64_t fill)
{
    int32_t count = 0;
    const int32_t chunks = width / 8 + (width % 8 != 0 ? 1 : 0);
    const size_t row_bytes = size_t(5) * size_t(chunks);
    unsigned char block[kReadBytes];
    if (row_bytes <= kReadBytes) {
        const int32_t rows_per_read = static_cast<int32_t>(kReadBytes / row_bytes);
        for (int32_t r = 0; r < height; r += rows_per_read) {
            const int32_t rows = std::min(rows_per_read, height - r);
            count += static_cast<int32_t>(read_block(block, row_bytes * size_t(rows), fp));
            for (int32_t i = 0; i < rows; ++i)
                decode_span<kFill>(block + row_bytes * size_t(i), chunks, top + ptrdiff_t(r + i) * stride, width, fill);
        }
        return count;
    }
    constexpr int32_t kChunksPerRead = static_cast<int32_t>(kReadBytes / 5);
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* row = top + ptrdiff_t(r) * stride;
        for (int32_t first = 0; first < chunks; first += kChunksPerRead) {
            const int32_t n = std::min(kChunksPerRead, chunks - first);
            count += static_cast<int32_t>(read_block(block, size_t(5) * size_t(n), fp));
            decode_span<kFill>(block, n, row + size_t(first) * 8, width - first * 8, fill);
        }
    }
    return count;
}

// decode_rows over a file in memory, from byte `at` of its `size`: whole
// rows straight from it, and from where it ends, rows in parts with the
// missing bytes 0 (not counted).
template <Fill kFill>
int32_t decode_rows_in_memory(unsigned char* top, ptrdiff_t stride, const unsigned char* data, size_t size, size_t at,
                              int32_t width, int32_t height, uint64_t fill)
{
    int32_t count = 0;
    const int32_t chunks = width / 8 + (width % 8 != 0 ? 1 : 0);
    const size_t row_bytes = size_t(5) * size_t(chunks);
    constexpr int32_t kChunksPerRead = static_cast<int32_t>(kReadBytes / 5);
    unsigned char block[kReadBytes];
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* row = top + ptrdiff_t(r) * stride;
        if (size - at >= row_bytes) {
            decode_span<kFill>(data + at, chunks, row, width, fill);
            at += row_bytes;
            count += static_cast<int32_t>(row_bytes);
            continue;
        }
        for (int32_t first = 0; first < chunks; first += kChunksPerRead) {
            const int32_t n = std::min(kChunksPerRead, chunks - first);
            const size_t wanted = size_t(5) * size_t(n);
            const size_t have = std::min(wanted, size - at);
            if (have > 0)
                memcpy(block, data + at, have);
            memset(block + have, 0, wanted - have);
            at += have;
            count += static_cast<int32_t>(have);
            decode_span<kFill>(block, n, row + size_t(first) * 8, width - first * 8, fill);
        }
    }
    return count;
}

}  // namespace

int32_t read_dat_image_4bpp_chunk5(unsigned char* buffer, FILE* fp, int32_t off, int32_t width, int32_t height)
{
    return read_dat_image_4bpp_rows(buffer, width, fp, off, width, height, -1);
}

int32_t read_dat_image_4bpp_rows(unsigned char* top, ptrdiff_t stride, FILE* fp, int32_t off, int32_t width,
                                 int32_t height, int transparent)
{
    fseek(fp, off, SEEK_SET);
    if (width <= 0 || height <= 0)
        return 0;
    if (transparent < 0)
        return decode_rows<Fill::Kept>(top, stride, fp, width, height, 0);
    if (transparent == 255)
        return decode_rows<Fill::Ones>(top, stride, fp, width, height, 0);
    const uint64_t fill = kLowBytes * static_cast<unsigned char>(transparent);
    return decode_rows<Fill::Value>(top, stride, fp, width, height, fill);
}

int32_t decode4_rows_in_memory(unsigned char* top, ptrdiff_t stride, const unsigned char* data, size_t size,
                               int32_t off, int32_t width, int32_t height, int transparent)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t at = off < 0 ? size : std::min(size, size_t(off));
    if (transparent < 0)
        return decode_rows_in_memory<Fill::Kept>(top, stride, data, size, at, width, height, 0);
    if (transparent == 255)
        return decode_rows_in_memory<Fill::Ones>(top, stride, data, size, at, width, height, 0);
    const uint64_t fill = kLowBytes * static_cast<unsigned char>(transparent);
    return decode_rows_in_memory<Fill::Value>(top, stride, data, size, at, width, height, fill);
}
