#include "tools/pixdump4/walk4.h"

#include <new>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/console.h"
#include "common/tool_stages.h"
#include "tools/pixdump4/decode4.h"

int walk_tab_4bpp(FILE* tab, FILE* dat, int32_t datlength, Picture4Sink sink, void* context, uint32_t* byte_total)
{
    unsigned char leading[6];
    // The leading entry is ignored; a file shorter than it sets end-of-file here.
    const size_t got = fread(leading, 1, sizeof leading, tab);
    static_cast<void>(got);
    ConsoleProgress progress = console_progress_start(stdout);
    std::vector<unsigned char> pixels;  // one picture at a time, reused
    int32_t picnum = 0;
    for (;;) {
        if (feof(tab))
            return WALK4_END_OF_TAB;
        printf("\rExtracting: picture number %*d", 4, static_cast<int>(picnum));
        const std::string name = picture_file_name(picnum);
        // From here the messages count the picture from 1.
        ++picnum;
        const int32_t offset = read_long_le_file(tab);
        if (offset < 0) {
            // A read that found no bytes is the end of the file, not a bad entry.
            if (feof(tab)) {
                printf("\rPicture %*d does not exist, all files processed.      ", 4, static_cast<int>(picnum));
                return WALK4_END_OF_TAB;
            }
            printf("\nError - negative offset in TAB file, ending.\n");
            return WALK4_NEGATIVE_OFFSET;
        }
        if (offset >= datlength) {
            printf("\nError - TAB offset for picture %d greater than DAT file.\n", static_cast<int>(picnum));
            printf("Input file type is probably unsupported, ending.\n");
            return WALK4_OFFSET_PAST_DAT;
        }
        int32_t width = fgetc(tab);
        if (width == EOF) {
            printf("\nError - negative width in TAB file, ending.\n");
            return WALK4_NO_WIDTH;
        }
        const int32_t height = fgetc(tab);
        // The end-of-file value is no height: the entry is incomplete.
        if (height == EOF) {
            printf("\nError - negative height in TAB file, ending.\n");
            return WALK4_NO_HEIGHT;
        }
        printf(" (%*d x%*d, 4bpp)", 3, static_cast<int>(width), 3, static_cast<int>(height));
        if (width % 8 != 0) {
            printf("\nWarning - image width is not multiplication of 8. Fixing width.\n");
            width = width / 8 * 8 + 8;
        }
        const size_t size = size_t(width) * size_t(height);  // at most 256 x 255
        try {
            pixels.assign(size, 255);
        } catch (const std::bad_alloc&) {
            printf("\nError - cannot allocate %lu bytes of memory, ending.\n", static_cast<unsigned long>(size));
            return WALK4_NO_MEMORY;
        }
        *byte_total += static_cast<uint32_t>(read_dat_image_4bpp_chunk5(pixels.data(), dat, offset, width, height));
        sink(context, name.c_str(), width, height, pixels.data());
        console_progress_shown(progress, stdout);
    }
}
