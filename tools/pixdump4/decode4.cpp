#include "tools/pixdump4/decode4.h"

#include <algorithm>
#include <cstring>

namespace {

// spread[b][k] is bit 7 - k of b: the byte's bits laid out as 8 pixels.
struct SpreadTable {
    unsigned char spread[256][8];
    constexpr SpreadTable() : spread()
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                spread[b][k] = static_cast<unsigned char>((b >> (7 - k)) & 1);
    }
};
constexpr SpreadTable kTable;

inline uint64_t lanes(unsigned char b)
{
    uint64_t v;
    memcpy(&v, kTable.spread[b], sizeof v);
    return v;
}

// Merges the 8 pixels of one chunk into `out`: each lane holds 0 or 1 per
// plane, so shifting a plane by its bit number stays inside its byte.
inline void decode_chunk(const unsigned char* chunk, unsigned char* out)
{
    const uint64_t colour = lanes(chunk[1]) | (lanes(chunk[2]) << 1) | (lanes(chunk[3]) << 2) | (lanes(chunk[4]) << 3);
    const uint64_t opaque = lanes(static_cast<unsigned char>(~chunk[0])) * 0xFF;
    uint64_t kept;
    memcpy(&kept, out, sizeof kept);
    kept = (kept & ~opaque) | (colour & opaque);
    memcpy(out, &kept, sizeof kept);
}

// One stream read serves up to this many chunks of a row.
constexpr int32_t kChunksPerRead = 32;

}  // namespace

int32_t read_dat_image_4bpp_chunk5(unsigned char* buffer, FILE* fp, int32_t off, int32_t width, int32_t height)
{
    fseek(fp, off, SEEK_SET);
    int32_t count = 0;
    if (width <= 0 || height <= 0)
        return 0;
    const int32_t chunks = width / 8 + (width % 8 != 0 ? 1 : 0);
    unsigned char block[5 * kChunksPerRead];
    for (int32_t r = 0; r < height; ++r) {
        unsigned char* row = buffer + size_t(r) * size_t(width);
        for (int32_t first = 0; first < chunks; first += kChunksPerRead) {
            const int32_t n = std::min(kChunksPerRead, chunks - first);
            const size_t wanted = size_t(5) * size_t(n);
            // A short read leaves the missing bytes 0 and counts only what came,
            // exactly as one read per chunk would.
            const size_t got = fread(block, 1, wanted, fp);
            count += static_cast<int32_t>(got);
            memset(block + got, 0, wanted - got);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = (first + i) * 8;
                const int32_t inside = std::min(8, width - x);
                if (inside == 8) {
                    decode_chunk(block + 5 * i, row + x);
                } else {
                    unsigned char pixels[8];
                    memcpy(pixels, row + x, size_t(inside));
                    decode_chunk(block + 5 * i, pixels);
                    memcpy(row + x, pixels, size_t(inside));
                }
            }
        }
    }
    return count;
}
