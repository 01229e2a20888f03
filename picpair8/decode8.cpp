#include <algorithm>
#include <cstring>
#include <new>

#include "common/checked_size.h"
#include "picpair8/picpair8.h"

namespace {

// Short spans are written as one 16-byte block: the bytes past the span are
// not yet written and will be overwritten later, so writing them now is
// harmless as long as the block stays inside the buffer.
constexpr size_t kBlock = 16;

inline void fill_block(unsigned char* p, unsigned char value)
{
    unsigned char block[kBlock];
    memset(block, value, kBlock);
    memcpy(p, block, kBlock);
}

// The picture is written in increasing pixel order, so the pixels between
// the last one drawn and the next are made transparent just before it: every
// byte of data and alpha is written once (short spans a little more).
struct PictureWriter {
    unsigned char* data;
    unsigned char* alpha;
    size_t size;
    size_t filled = 0;  // bytes below this position hold their final value

    void transparent_to(size_t end)
    {
        if (end <= filled)
            return;
        const size_t n = end - filled;
        if (n <= kBlock && filled + kBlock <= size) {
            fill_block(data + filled, 0);
            fill_block(alpha + filled, 255);
        } else {
            memset(data + filled, 0, n);
            memset(alpha + filled, 255, n);
        }
        filled = end;
    }
    // `readable`: bytes that may be read from `pixels`, at least n.
    void draw(size_t at, const unsigned char* pixels, size_t n, uint64_t readable)
    {
        transparent_to(at);
        // Only at the write front may the block run past the span; a column
        // that wrapped round (more than 2^32 skipped) writes exactly.
        if (n <= kBlock && at == filled && at + kBlock <= size && readable >= kBlock) {
            memcpy(data + at, pixels, kBlock);
            fill_block(alpha + at, 0);
        } else {
            memcpy(data + at, pixels, n);
            memset(alpha + at, 0, n);
        }
        filled = std::max(filled, at + n);
    }
};

}  // namespace

int read_dat_image_idx(IMAGEITEM* image, uint32_t* readedsize, const DATFILE* datf, uint32_t off, uint32_t width,
                       uint32_t height)
{
    image->width = width;
    image->height = height;
    uint64_t imgsize = 0;
    // A size that does not fit the address space cannot be allocated either.
    bool obtained = checked_mul(width, height, &imgsize, SIZE_MAX);
    try {
        if (obtained) {
            image->data.resize(size_t(imgsize));
            image->alpha.resize(size_t(imgsize));
        }
    } catch (const std::bad_alloc&) {
        obtained = false;
    }
    if (!obtained) {
        // Neither buffer is kept: an unfilled one must not reach a BMP file.
        image->data = ByteBuffer();
        image->alpha = ByteBuffer();
        *readedsize = 0;
        return DECODE_NO_MEMORY;
    }

    const unsigned char* src = datf->data.data();
    const uint64_t length = std::min<uint64_t>(datf->filelength, datf->data.size());
    PictureWriter out{image->data.data(), image->alpha.data(), size_t(imgsize)};
    int errorcode = 0;
    uint64_t endoff = off;  // may run past the data: positions beyond the end are counted too
    uint32_t row = 0;
    uint32_t col = 0;

    while (row < height) {
        signed char g = 0;
        if (endoff < length)
            g = static_cast<signed char>(src[endoff]);
        else
            errorcode |= DECODE_TRUNCATED;  // past the end every control byte is an end of row
        ++endoff;

        if (g < 0) {
            col += uint32_t(-int(g));  // may pass the width; only a following run notices
            continue;
        }
        if (g == 0) {
            col = 0;
            ++row;
            continue;
        }

        uint32_t steps = uint32_t(g);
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
        // From here col <= width: draw up to the right edge, then every further
        // step finds col == width and consumes nothing.
        const uint32_t drawn = std::min(steps, width - col);
        if (steps > drawn)
            errorcode |= DECODE_LEAK;
        if (drawn != 0) {
            const uint64_t avail = endoff < length ? length - endoff : 0;
            const uint32_t copied = uint32_t(std::min<uint64_t>(drawn, avail));
            if (copied != 0)
                out.draw(size_t(row) * width + col, src + endoff, copied, avail);
            if (copied < drawn)
                errorcode |= DECODE_TRUNCATED;  // the missing pixels stay transparent
            endoff += drawn;
            col += drawn;
        }
    }
    out.transparent_to(size_t(imgsize));

    *readedsize = static_cast<uint32_t>(endoff - off);
    return errorcode;
}
