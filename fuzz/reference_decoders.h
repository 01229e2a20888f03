// The decoders written step by step, one byte and one pixel at a time, as
// plainly as the formats describe them: the fast decoders must agree with
// them on every input.
#ifndef FUZZ_REFERENCE_DECODERS_H
#define FUZZ_REFERENCE_DECODERS_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/bits.h"

namespace fuzzsup {

// Alpha starts at 255 and becomes 0 where a pixel is stored. In `result`, bit 2 means that a run
// met the right or bottom edge, and bit 4 that a byte was wanted past the end of the file;
// `consumed` counts such bytes too.
struct Reference8 {
    std::vector<unsigned char> data, alpha;
    uint32_t consumed = 0;
    int result = 0;
};

inline Reference8 reference_decode8(const std::vector<unsigned char>& file, uint32_t off, uint32_t width,
                                    uint32_t height)
{
    Reference8 r;
    r.data.assign(size_t(width) * height, 0);
    r.alpha.assign(size_t(width) * height, 255);
    // 64 bits wide, so that an offset near the 32-bit limit does not wrap back into the file.
    uint64_t endoff = off;
    uint32_t row = 0, col = 0;
    while (row < height) {
        // Past the end of the file this stays 0, which ends a row, so the loop finishes after at
        // most `height` further rounds.
        signed char g = 0;
        if (endoff < file.size())
            g = static_cast<signed char>(file[endoff]);
        else
            r.result |= 4;
        ++endoff;
        if (g < 0) {
            col += uint32_t(-int(g));
        } else if (g == 0) {
            col = 0;
            ++row;
        } else {
            for (int step = 0; step < g; ++step) {
                // Can become true in the middle of a run, when the wrap below leaves the last row.
                if (row >= height) {
                    r.result |= 2;
                    r.consumed = uint32_t(endoff - off);
                    return r;
                }
                // Only a skip can take the column past the width. With width 3, a skip of 5 and a
                // run of 3, the first step wraps and the other two fill columns 0 and 1. At
                // exactly the width, steps are dropped without reading a byte.
                if (col > width) {
                    ++row;
                    col = 0;
                    r.result |= 2;
                } else if (col == width) {
                    r.result |= 2;
                } else {
                    if (endoff < file.size()) {
                        r.data[size_t(row) * width + col] = file[endoff];
                        r.alpha[size_t(row) * width + col] = 0;
                    } else {
                        r.result |= 4;
                    }
                    ++endoff;
                    ++col;
                }
            }
        }
    }
    r.consumed = uint32_t(endoff - off);
    return r;
}

// One 5-byte read per chunk, pixel by pixel through nth_bit.
inline int32_t reference_decode4(unsigned char* buffer, FILE* fp, int32_t off, int32_t width, int32_t height)
{
    fseek(fp, off, SEEK_SET);
    int32_t count = 0;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t x = 0; x < width; x += 8) {
            unsigned char chunk[5];
            const size_t got = fread(chunk, 1, 5, fp);
            count += int32_t(got);
            // Missing bytes count as 0: a missing mask byte means opaque, and missing colour
            // planes add nothing.
            for (size_t i = got; i < 5; ++i)
                chunk[i] = 0;
            for (int k = 0; k < 8 && x + k < width; ++k) {
                const int b = 7 - k;
                // A set mask bit leaves the buffer as it was, so the caller has to fill in the
                // background first.
                if (nth_bit(chunk[0], b))
                    continue;
                // The planes weigh 1, 2, 4 and 8: bits 1, 0, 1, 1 give 13.
                buffer[size_t(r) * width + x + k] = static_cast<unsigned char>(
                    nth_bit(chunk[1], b) + 2 * nth_bit(chunk[2], b) + 4 * nth_bit(chunk[3], b) + 8 * nth_bit(chunk[4], b));
            }
        }
    }
    return count;
}

}  // namespace fuzzsup

#endif
