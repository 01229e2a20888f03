#include <algorithm>
#include <cstring>
#include <new>

#include "common/checked_size.h"
#include "picpair8/picpair8.h"

int read_dat_image_idx(IMAGEITEM* image, uint32_t* readedsize, const DATFILE* datf, uint32_t off, uint32_t width,
                       uint32_t height)
{
    image->width = width;
    image->height = height;
    uint64_t imgsize = 0;
    // A size that does not fit the address space cannot be allocated either.
    if (!checked_mul(width, height, &imgsize, SIZE_MAX)) {
        *readedsize = 0;
        return DECODE_NO_MEMORY;
    }
    try {
        image->data.assign(size_t(imgsize), 0);
    } catch (const std::bad_alloc&) {
    }
    try {
        image->alpha.assign(size_t(imgsize), 255);
    } catch (const std::bad_alloc&) {
    }
    if (image->data.size() != imgsize || image->alpha.size() != imgsize) {
        *readedsize = 0;
        return DECODE_NO_MEMORY;
    }

    const unsigned char* src = datf->data.data();
    const uint64_t length = std::min<uint64_t>(datf->filelength, datf->data.size());
    unsigned char* dst = image->data.data();
    unsigned char* mask = image->alpha.data();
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
            const size_t at = size_t(row) * width + col;
            if (copied != 0) {
                memcpy(dst + at, src + endoff, copied);
                memset(mask + at, 0, copied);
            }
            if (copied < drawn)
                errorcode |= DECODE_TRUNCATED;  // the missing pixels stay transparent
            endoff += drawn;
            col += drawn;
        }
    }

    *readedsize = static_cast<uint32_t>(endoff - off);
    return errorcode;
}
