#include "picpair8/decode8.h"

#include <algorithm>
#include <cstring>

#include "common/checked_size.h"

namespace {

// The picture is written in increasing pixel order, so the pixels between
// the last one drawn and the next are made transparent just before it:
// every byte of data and alpha is written once. Either part may be absent.
struct PictureWriter {
    unsigned char* data;
    unsigned char* alpha;
    size_t size;
    size_t filled = 0;  // bytes below this offset hold their final value

    void transparent_to(size_t end)
    {
        if (end <= filled)
            return;
        if (data != nullptr)
            memset(data + filled, 0, end - filled);
        if (alpha != nullptr)
            memset(alpha + filled, 255, end - filled);
        filled = end;
    }
    // A column that wrapped round (more than 2^32 skipped) draws below `filled`.
    void draw(size_t at, const unsigned char* pixels, size_t n)
    {
        transparent_to(at);
        if (data != nullptr)
            memcpy(data + at, pixels, n);
        if (alpha != nullptr)
            memset(alpha + at, 0, n);
        filled = std::max(filled, at + n);
    }
};

inline bool is_run_byte(unsigned char b)
{
    return b != 0 && b < 0x80;
}

}  // namespace

int decode8_picture(IMAGEITEM* image, uint32_t* consumed, const DATFILE* datf, uint32_t off, uint32_t width,
                    uint32_t height, int parts, STRETCH_INDEX* stretches)
{
    PictureWriter out{nullptr, nullptr, 0};
    if (image != nullptr) {
        image->width = width;
        image->height = height;
    }
    if (parts != 0) {
        uint64_t imgsize = 0;
        // A size beyond the address space, or beyond what the buffer can
        // hold, cannot be had any more than memory that is not there.
        const bool obtained = checked_mul(width, height, &imgsize) &&
                              (!(parts & DECODE_INDICES) || resize_checked(image->data, imgsize)) &&
                              (!(parts & DECODE_MASK) || resize_checked(image->alpha, imgsize));
        if (!obtained) {
            // Neither buffer is kept: an unfilled one must not reach a BMP file.
            image->data = ByteBuffer();
            image->alpha = ByteBuffer();
            *consumed = 0;
            return DECODE_NO_MEMORY;
        }
        out.size = size_t(imgsize);
        if (parts & DECODE_INDICES)
            out.data = image->data.data();
        if (parts & DECODE_MASK)
            out.alpha = image->alpha.data();
    }
    const bool writing = out.data != nullptr || out.alpha != nullptr;

    const unsigned char* src = datf->data.data();
    const uint32_t length = uint32_t(std::min<uint64_t>(datf->filelength, datf->data.size()));
    int errorcode = 0;
    uint64_t pos = off;  // may run past the data: positions beyond the end are counted too
    uint32_t row = 0;
    uint32_t col = 0;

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
            if (copied != 0 && writing)
                out.draw(size_t(row) * width + col, src + pos, copied);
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
    if (writing)
        out.transparent_to(out.size);

    *consumed = static_cast<uint32_t>(pos - off);
    return errorcode;
}

int read_dat_image_idx(IMAGEITEM* image, uint32_t* readedsize, const DATFILE* datf, uint32_t off, uint32_t width,
                       uint32_t height)
{
    // One picture alone: stretches are scanned, never indexed.
    STRETCH_INDEX stretches;
    stretch_index_init(&stretches, datf->data.data(),
                       uint32_t(std::min<uint64_t>(datf->filelength, datf->data.size())), 0);
    return decode8_picture(image, readedsize, datf, off, width, height, DECODE_INDICES | DECODE_MASK, &stretches);
}
