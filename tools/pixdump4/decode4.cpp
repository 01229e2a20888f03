#include "tools/pixdump4/decode4.h"

#include <algorithm>
#include <cstring>

namespace {

// For each byte value, its 8 bits laid out as 8 pixels (leftmost pixel from
// the top bit): planes[k][b] puts plane k's bit at bit k of each pixel byte,
// opaque[m] is 0xFF for each pixel whose mask bit is clear.
struct ChunkTables {
    unsigned char planes[4][256][8];
    unsigned char opaque[256][8];
    constexpr ChunkTables() : planes(), opaque()
    {
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < 8; ++i) {
                const int bit = (b >> (7 - i)) & 1;
                for (int k = 0; k < 4; ++k)
                    planes[k][b][i] = static_cast<unsigned char>(bit << k);
                opaque[b][i] = bit ? 0 : 0xFF;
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

// The 8 pixels of one chunk into `out`: the opaque ones, and the transparent
// ones as `transparent` (8 bytes of it) or, when that is null, as they were.
inline void decode_chunk(const unsigned char* chunk, unsigned char* out, const uint64_t* transparent)
{
    const uint64_t colour = eight(kTables.planes[0][chunk[1]]) | eight(kTables.planes[1][chunk[2]]) |
                            eight(kTables.planes[2][chunk[3]]) | eight(kTables.planes[3][chunk[4]]);
    const uint64_t opaque = eight(kTables.opaque[chunk[0]]);
    uint64_t kept;
    if (transparent != nullptr)
        kept = *transparent;
    else
        memcpy(&kept, out, sizeof kept);
    kept = (kept & ~opaque) | (colour & opaque);
    memcpy(out, &kept, sizeof kept);
}

constexpr uint64_t kLowBytes = 0x0101010101010101ull;

// One stream read serves up to this many chunks of a row.
constexpr int32_t kChunksPerRead = 32;

}  // namespace

int32_t read_dat_image_4bpp_chunk5(unsigned char* buffer, FILE* fp, int32_t off, int32_t width, int32_t height)
{
    return read_dat_image_4bpp_rows(buffer, width, fp, off, width, height, -1);
}

int32_t read_dat_image_4bpp_rows(unsigned char* top, ptrdiff_t stride, FILE* fp, int32_t off, int32_t width,
                                 int32_t height, int transparent)
{
    const uint64_t fill = kLowBytes * static_cast<unsigned char>(transparent);
    const uint64_t* const fill_with = transparent >= 0 ? &fill : nullptr;
    fseek(fp, off, SEEK_SET);
    int32_t count = 0;
    if (width <= 0 || height <= 0)
        return 0;
    const int32_t chunks = width / 8 + (width % 8 != 0 ? 1 : 0);
    unsigned char block[5 * kChunksPerRead];
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* row = top + ptrdiff_t(r) * stride;
        for (int32_t first = 0; first < chunks; first += kChunksPerRead) {
            const int32_t n = std::min(kChunksPerRead, chunks - first);
            const size_t wanted = size_t(5) * size_t(n);
            // A short read leaves the missing bytes 0 and counts only what came,
            // exactly as one read per chunk would.
            const size_t got = fread(block, 1, wanted, fp);
            count += static_cast<int32_t>(got);
            if (got < wanted)
                memset(block + got, 0, wanted - got);
            unsigned char* out = row + size_t(first) * 8;
            // Chunks that lie wholly inside the width, then at most one that does not.
            const int32_t whole = std::min(n, (width - first * 8) / 8);
            for (int32_t i = 0; i < whole; ++i)
                decode_chunk(block + 5 * i, out + 8 * i, fill_with);
            if (whole < n) {
                const size_t inside = size_t(width - (first + whole) * 8);
                unsigned char pixels[8];
                memcpy(pixels, out + 8 * whole, inside);
                decode_chunk(block + 5 * whole, pixels, fill_with);
                memcpy(out + 8 * whole, pixels, inside);
            }
        }
    }
    return count;
}

int32_t decode4_rows_in_memory(unsigned char* top, ptrdiff_t stride, const unsigned char* data, size_t size,
                               int32_t off, int32_t width, int32_t height, int transparent)
{
    const uint64_t fill = kLowBytes * static_cast<unsigned char>(transparent);
    const uint64_t* const fill_with = transparent >= 0 ? &fill : nullptr;
    if (width <= 0 || height <= 0)
        return 0;
    size_t at = off < 0 ? size : std::min(size, size_t(off));
    const int32_t chunks = width / 8 + (width % 8 != 0 ? 1 : 0);
    int32_t count = 0;
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* out = top + ptrdiff_t(r) * stride;
        for (int32_t c = 0; c < chunks; ++c, out += 8) {
            // A chunk cut by the end of the file has its missing bytes 0.
            unsigned char cut[5] = {0, 0, 0, 0, 0};
            const unsigned char* chunk = data + at;
            const size_t have = std::min<size_t>(5, size - at);
            if (have < 5) {
                if (have > 0)
                    memcpy(cut, chunk, have);
                chunk = cut;
            }
            at += have;
            count += static_cast<int32_t>(have);
            if (8 * (c + 1) <= width) {
                decode_chunk(chunk, out, fill_with);
            } else {
                const size_t inside = size_t(width - c * 8);
                unsigned char pixels[8];
                memcpy(pixels, out, inside);
                decode_chunk(chunk, pixels, fill_with);
                memcpy(out, pixels, inside);
            }
        }
    }
    return count;
}
