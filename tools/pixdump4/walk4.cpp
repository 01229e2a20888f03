#include "tools/pixdump4/walk4.h"

#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/console.h"
#include "tools/pixdump4/decode4.h"

namespace {

// Transparent pixels keep the fill 255, which no drawn index (0 to 15) is.
void make_mask(const std::vector<unsigned char>& pixels, std::vector<unsigned char>& mask)
{
    for (size_t i = 0; i < pixels.size(); ++i)
        mask[i] = pixels[i] == 255 ? 255 : 0;
}

}  // namespace

int walk_tab_4bpp(FILE* tab, FILE* dat, int32_t datlength, PICTURE4_SINK& sink, uint32_t* byte_total,
                  int verbose)
{
    unsigned char leading[6];
    // The leading entry is ignored; a file shorter than it sets end-of-file here.
    const size_t got = fread(leading, 1, sizeof leading, tab);
    static_cast<void>(got);
    ConsoleProgress progress;
    if (verbose)
        progress = console_progress_start(stdout);
    std::vector<unsigned char> pixels;  // one picture at a time, reused
    std::vector<unsigned char> mask;
    int32_t picnum = 0;
    for (;;) {
        if (feof(tab))
            return WALK4_END_OF_TAB;
        if (verbose)
            printf("\rExtracting: picture number %*d", 4, static_cast<int>(picnum));
        PICTURE4 picture;
        picture.picnum = picnum;
        // From here the messages count the picture from 1.
        ++picnum;
        TAB4_ENTRY& entry = picture.entry;
        entry.width = -1;
        entry.height = -1;
        const auto ended = [&](int end) {
            sink.ended(picture.picnum, entry, end);
            return end;
        };
        entry.offset = read_long_le_file(tab);
        if (entry.offset < 0) {
            // A read that found no bytes is the end of the file, not a bad entry.
            if (feof(tab)) {
                if (verbose)
                    printf("\rPicture %*d does not exist, all files processed.      ", 4, static_cast<int>(picnum));
                return WALK4_END_OF_TAB;
            }
            if (verbose)
                printf("\nError - negative offset in TAB file, ending.\n");
            return ended(WALK4_NEGATIVE_OFFSET);
        }
        if (entry.offset >= datlength) {
            if (verbose) {
                printf("\nError - TAB offset for picture %d greater than DAT file.\n", static_cast<int>(picnum));
                printf("Input file type is probably unsupported, ending.\n");
            }
            return ended(WALK4_OFFSET_PAST_DAT);
        }
        entry.width = fgetc(tab);
        if (entry.width == EOF) {
            if (verbose)
                printf("\nError - negative width in TAB file, ending.\n");
            return ended(WALK4_NO_WIDTH);
        }
        entry.height = fgetc(tab);
        // The end-of-file value is no height: the entry is incomplete.
        if (entry.height == EOF) {
            if (verbose)
                printf("\nError - negative height in TAB file, ending.\n");
            return ended(WALK4_NO_HEIGHT);
        }
        if (verbose)
            printf(" (%*d x%*d, 4bpp)", 3, static_cast<int>(entry.width), 3, static_cast<int>(entry.height));
        picture.width = entry.width;
        picture.height = entry.height;
        if (picture.width % 8 != 0) {
            if (verbose)
                printf("\nWarning - image width is not multiplication of 8. Fixing width.\n");
            picture.width = picture.width / 8 * 8 + 8;
        }
        const int want = sink.want(picture.picnum, entry);
        if (want == 0)
            continue;
        const size_t size = size_t(picture.width) * size_t(picture.height);  // at most 256 x 255
        PICTURE_RASTER raster;
        picture.in_raster = (want & PICTURE_INDICES) && sink.indices_raster(picture, &raster);
        const bool own = !picture.in_raster || (want & PICTURE_MASK);
        if ((own && !resize_checked(pixels, size)) || ((want & PICTURE_MASK) && !resize_checked(mask, size))) {
            if (verbose)
                printf("\nError - cannot allocate %lu bytes of memory, ending.\n", static_cast<unsigned long>(size));
            return WALK4_NO_MEMORY;
        }
        // The width is a whole number of chunks, so every pixel is written,
        // the transparent ones as 255.
        if (picture.in_raster) {
            for (int32_t r = 0; r < picture.height; ++r)
                memset(raster.top + ptrdiff_t(r) * raster.stride + picture.width, 0, raster.padding);
            picture.consumed = static_cast<uint32_t>(read_dat_image_4bpp_rows(
                raster.top, raster.stride, dat, entry.offset, picture.width, picture.height, 255));
            if (want & PICTURE_MASK)
                for (int32_t r = 0; r < picture.height; ++r)
                    memcpy(&pixels[size_t(r) * size_t(picture.width)], raster.top + ptrdiff_t(r) * raster.stride,
                           size_t(picture.width));
        } else {
            picture.consumed = static_cast<uint32_t>(read_dat_image_4bpp_rows(
                pixels.data(), picture.width, dat, entry.offset, picture.width, picture.height, 255));
        }
        *byte_total += picture.consumed;
        const uint64_t whole = uint64_t(5) * uint32_t(picture.width / 8) * uint32_t(picture.height);
        picture.status = picture.consumed < whole ? PICTURE_TRUNCATED : PICTURE_OK;
        if (want & PICTURE_MASK) {
            make_mask(pixels, mask);
            picture.mask = mask.data();
        }
        if ((want & PICTURE_INDICES) && !picture.in_raster)
            picture.pixels = pixels.data();
        sink.take(picture);
        if (verbose)
            console_progress_shown(progress, stdout);
    }
}
