#include "picpair8/decode8.h"

#include <algorithm>
#include <cstring>

#include "common/checked_size.h"

namespace {

// Clears a part to `value` before the runs are drawn into it (its padding
// to 0): one pass, which for pictures of the sizes found in pixel files
// costs less than filling each gap between runs on its own.
void clear_part(const PICTURE_RASTER& part, uint32_t width, uint32_t height, unsigned char value)
{
    if (part.top == nullptr || height == 0)
        return;
    const size_t row = size_t(width) + part.padding;
    const bool side_by_side = part.stride == ptrdiff_t(row) || part.stride == -ptrdiff_t(row);
    if (side_by_side && (part.padding == 0 || value == 0)) {
        unsigned char* first = part.stride > 0 ? part.top : part.top + ptrdiff_t(height - 1) * part.stride;
        memset(first, value, row * height);
        return;
    }
    for (uint32_t r = 0; r < height; ++r) {
        unsigned char* at = part.top + ptrdiff_t(r) * part.stride;
        memset(at, value, width);
        memset(at + width, 0, part.padding);
    }
}

inline bool is_run_byte(unsigned char b)
{
    return b != 0 && b < 0x80;
}

// The zero bytes of p[0, n): blocks whose count a byte holds, so that the
// compiler counts many bytes at once.
uint64_t zero_bytes(const unsigned char* p, size_t n)
{
    uint64_t total = 0;
    while (n > 0) {
        const size_t block = n < 240 ? n : 240;
        unsigned char count = 0;
        for (size_t i = 0; i < block; ++i)
            count = static_cast<unsigned char>(count + (p[i] == 0));
        total += count;
        p += block;
        n -= block;
    }
    return total;
}

// The picture at `off` decoded into the parts asked for. A column only
// moves right within a row, so no pixel is drawn twice: with kCount,
// *drawn_total is the number of pixels drawn, and the others are
// transparent. The count is a template argument so that a decoding that
// does not ask for it pays nothing for it.
template <bool kCount>
int decode_picture(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                   uint32_t height, int parts, STRETCH_INDEX* stretches, const PICTURE_RASTER* indices,
                   uint64_t* drawn_total)
{
    PICTURE_RASTER data;   // where the indices go, if anywhere
    PICTURE_RASTER alpha;  // where the mask goes, if anywhere
    if (image != nullptr) {
        image->width = width;
        image->height = height;
    }
    if (parts != 0) {
        uint64_t imgsize = 0;
        // A size beyond the address space, or beyond what the buffer can
        // hold, cannot be had any more than memory that is not there.
        const bool own_indices = (parts & DECODE_INDICES) && indices == nullptr;
        const bool obtained = checked_mul(width, height, &imgsize) &&
                              (!own_indices || resize_checked(image->data, imgsize)) &&
                              (!(parts & DECODE_MASK) || resize_checked(image->alpha, imgsize));
        if (!obtained) {
            // Neither buffer is kept: an unfilled one must not reach a BMP file.
            image->data = ByteBuffer();
            image->alpha = ByteBuffer();
            *consumed = 0;
            return DECODE_NO_MEMORY;
        }
        if (parts & DECODE_INDICES)
            data = indices != nullptr ? *indices : PICTURE_RASTER{image->data.data(), ptrdiff_t(width), 0};
        if (parts & DECODE_MASK)
            alpha = PICTURE_RASTER{image->alpha.data(), ptrdiff_t(width), 0};
    }
    // Transparent pixels are index 0 with mask 255; runs draw over them.
    clear_part(data, width, height, 0);
    clear_part(alpha, width, height, 255);

    const unsigned char* src = datf->data.data();
    const uint32_t length = uint32_t(std::min<uint64_t>(datf->filelength, datf->data.size()));
    int errorcode = 0;
    uint64_t pos = off;  // may run past the data: positions beyond the end are counted too
    uint32_t row = 0;
    uint32_t col = 0;
    uint64_t drawn_pixels = 0;

    while (row < height) {
        if (pos >= length) {
            // Past the end every control byte is an end of row.
            errorcode |= DECODE_TRUNCATED;
            pos += height - row;
            break;
        }
        const unsigned char g = src[pos++];
        if (g >= 0x80) {
            col += 256u - g;  // may pass the width; only a following run notices
            if (pos < length && src[pos] >= 0x80)
                pos = cross_skips(stretches, uint32_t(pos), &col);
            continue;
        }
        if (g == 0) {
            col = 0;
            ++row;
            continue;
        }

        uint32_t steps = g;
        if (col > width) {
            // The run's first step moves to the next row without consuming a byte.
            errorcode |= DECODE_LEAK;
            col = 0;
            ++row;
            --steps;
            if (row >= height) {
                // Had steps remained, the next one would find no row and stop
                // the decoding; with none left the loop ends here anyway.
                break;
            }
        }
        if (col < width) {
            // Draw up to the right edge; every further step finds the column
            // there and consumes nothing.
            const uint32_t drawn = std::min(steps, width - col);
            if (steps > drawn)
                errorcode |= DECODE_LEAK;
            const uint64_t avail = pos < length ? length - pos : 0;
            const uint32_t copied = uint32_t(std::min<uint64_t>(drawn, avail));
            if (copied != 0) {
                if (data.top != nullptr)
                    memcpy(data.top + ptrdiff_t(row) * data.stride + col, src + pos, copied);
                if (alpha.top != nullptr)
                    memset(alpha.top + ptrdiff_t(row) * alpha.stride + col, 0, copied);
            }
            if (kCount)
                drawn_pixels += copied;
            if (copied < drawn)
                errorcode |= DECODE_TRUNCATED;  // the missing pixels stay transparent
            pos += drawn;
            col += drawn;
        } else if (steps != 0) {
            errorcode |= DECODE_LEAK;
        }
        // At the right edge every run byte that follows consumes only itself.
        if (col == width && pos < length && is_run_byte(src[pos])) {
            errorcode |= DECODE_LEAK;
            pos = cross_edge_runs(stretches, uint32_t(pos));
        }
    }
    *consumed = static_cast<uint32_t>(pos - off);
    if (kCount)
        *drawn_total = drawn_pixels;
    return errorcode;
}

}  // namespace

int decode8_picture(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                    uint32_t height, int parts, STRETCH_INDEX* stretches, const PICTURE_RASTER* indices)
{
    return decode_picture<false>(image, consumed, datf, off, width, height, parts, stretches, indices, nullptr);
}

int decode8_picture_counted(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                            uint32_t height, int parts, STRETCH_INDEX* stretches, const PICTURE_RASTER* indices,
                            uint64_t* drawn_total)
{
    return decode_picture<true>(image, consumed, datf, off, width, height, parts, stretches, indices, drawn_total);
}

bool decode8_zero_drawn(const PICTURE_RASTER& indices, uint32_t width, uint32_t height, uint64_t drawn_total)
{
    const uint64_t pixels = uint64_t{width} * height;
    if (indices.top == nullptr || drawn_total == 0 || pixels == 0)
        return false;
    const uint64_t transparent = pixels - drawn_total;
    if (indices.stride == ptrdiff_t(width)) {
        // Every pixel drawn: any 0 is a drawn one, and the first says so.
        if (transparent == 0)
            return memchr(indices.top, 0, size_t(pixels)) != nullptr;
        return zero_bytes(indices.top, size_t(pixels)) > transparent;
    }
    uint64_t zeros = 0;
    for (uint32_t r = 0; r < height && zeros <= transparent; ++r)
        zeros += zero_bytes(indices.top + ptrdiff_t(r) * indices.stride, width);
    return zeros > transparent;
}

int read_dat_image_idx(IMAGEITEM* image, uint32_t* readedsize, const DATFILE* datf, uint32_t off, uint32_t width,
                       uint32_t height)
{
    // One picture alone: stretches are scanned, never indexed.
    STRETCH_INDEX stretches;
    stretch_index_init(&stretches, datf->data.data(), uint32_t(std::min<uint64_t>(datf->filelength, datf->data.size())),
                       0);
    return decode8_picture(image, readedsize, datf, off, width, height, DECODE_INDICES | DECODE_MASK, &stretches,
                           nullptr);
}

entry::Status entry_status_of_decode(int result)
{
    if (result == DECODE_NO_MEMORY)
        return entry::Status::NoMemory;
    if (result & DECODE_LEAK)
        return entry::Status::Leak;
    if (result & DECODE_TRUNCATED)
        return entry::Status::Truncated;
    return entry::Status::Ok;
}
