#include "tools/pixdump4/walk4.h"

#include <cstring>
#include <vector>

#include "common/checked_size.h"
#include "common/console.h"
#include "tools/pixdump4/decode4.h"

namespace {

// Transparent pixels keep the fill 255, which no drawn index (0 to 15) is.
void make_mask(const std::vector<unsigned char>& pixels, std::vector<unsigned char>& mask)
{
    // The mask must already be as long as the pixels; walk_4bpp sizes both before the call.
    for (size_t i = 0; i < pixels.size(); ++i)
        mask[i] = pixels[i] == 255 ? 255 : 0;
}

// Whether a pixel of the rows holds 255, the transparent pixels' fill; the
// first found says so. Out of line: the classic walk never asks, and its
// code stays as small as it was.
[[gnu::noinline]] bool any_transparent(const unsigned char* top, ptrdiff_t stride, int32_t width, int32_t height)
{
    for (int32_t r = 0; r < height; ++r)
        if (memchr(top + ptrdiff_t(r) * stride, 255, size_t(width)) != nullptr)
            return true;
    return false;
}

// The 32-bit little-endian value of the next four TAB bytes, each missing
// one counting as EOF (-1), as read_long_le_file reads them.
int32_t tab_long(WALK4_INPUT& input)
{
    // Separate statements fix the order of the reads, which operands of one expression would not.
    // An offset cut short always comes out negative: the missing top byte takes away 16777216,
    // more than the lower three can add up to. With all four missing the result is -16843009.
    const uint32_t b0 = static_cast<uint32_t>(input.tab_byte());
    const uint32_t b1 = static_cast<uint32_t>(input.tab_byte());
    const uint32_t b2 = static_cast<uint32_t>(input.tab_byte());
    const uint32_t b3 = static_cast<uint32_t>(input.tab_byte());
    return static_cast<int32_t>(b0 + (b1 << 8) + (b2 << 16) + (b3 << 24));
}

// The classic program's open streams.
struct STDIO_WALK4_INPUT : WALK4_INPUT {
    FILE* tab;
    FILE* dat;
    STDIO_WALK4_INPUT(FILE* tab_stream, FILE* dat_stream) : tab(tab_stream), dat(dat_stream) {}
    void tab_skip(size_t count) override
    {
        // Reads the bytes instead of seeking over them, because fseek clears the end-of-file
        // indicator and can move past the end without setting it.
        unsigned char skipped[16];
        while (count > 0) {
            const size_t n = count < sizeof skipped ? count : sizeof skipped;
            if (fread(skipped, 1, n, tab) < n)
                return;
            count -= n;
        }
    }
    int tab_byte() override { return fgetc(tab); }
    bool tab_at_end() const override { return feof(tab) != 0; }
    int32_t dat_rows(unsigned char* top, ptrdiff_t stride, int32_t off, int32_t width, int32_t height,
                     int transparent) override
    {
        return read_dat_image_4bpp_rows(top, stride, dat, off, width, height, transparent);
    }
};

// Both files in memory; the end-of-file indicator kept as a stream keeps it.
struct MEMORY_WALK4_INPUT : WALK4_INPUT {
    const unsigned char* tab;
    size_t tab_size;
    const unsigned char* dat;
    size_t dat_size;
    size_t at = 0;  // in the TAB
    bool at_end = false;
    MEMORY_WALK4_INPUT(const unsigned char* tab_bytes, size_t tab_length, const unsigned char* dat_bytes,
                       size_t dat_length)
        : tab(tab_bytes), tab_size(tab_length), dat(dat_bytes), dat_size(dat_length)
    {
    }
    void tab_skip(size_t count) override
    {
        // The position never passes tab_size, so this subtraction cannot wrap.
        const size_t left = tab_size - at;
        at += count < left ? count : left;
        // Skipping exactly what is left keeps the indicator clear: in a TAB of 6 bytes, a skip of
        // 6 succeeds and the next tab_byte sets it.
        at_end = at_end || count > left;
    }
    int tab_byte() override
    {
        if (at < tab_size)
            return tab[at++];
        at_end = true;
        return EOF;
    }
    bool tab_at_end() const override { return at_end; }
    int32_t dat_rows(unsigned char* top, ptrdiff_t stride, int32_t off, int32_t width, int32_t height,
                     int transparent) override
    {
        return decode4_rows_in_memory(top, stride, dat, dat_size, off, width, height, transparent);
    }
};

}  // namespace

int walk_tab_4bpp(FILE* tab, FILE* dat, int32_t datlength, PICTURE_SINK& sink, uint32_t* byte_total, int verbose)
{
    STDIO_WALK4_INPUT input(tab, dat);
    return walk_4bpp(input, datlength, sink, byte_total, verbose);
}

int walk_tab_4bpp_in_memory(const unsigned char* tab, size_t tab_size, const unsigned char* dat, int32_t dat_size,
                            PICTURE_SINK& sink, uint32_t* byte_total, int verbose)
{
    // A negative dat_size gives the input no DAT bytes; passed on as the length, it makes any
    // offset of 0 or more end the walk as past the DAT.
    MEMORY_WALK4_INPUT input(tab, tab_size, dat, dat_size < 0 ? 0 : size_t(dat_size));
    return walk_4bpp(input, dat_size, sink, byte_total, verbose);
}

int walk_4bpp(WALK4_INPUT& input, int32_t datlength, PICTURE_SINK& sink, uint32_t* byte_total, int verbose)
{
    // The leading entry is ignored; a file shorter than it sets end-of-file here.
    input.tab_skip(6);
    ConsoleProgress progress;
    if (verbose)
        progress = console_progress_start(stdout);
    std::vector<unsigned char> pixels;  // one picture at a time, reused
    std::vector<unsigned char> mask;
    uint32_t picnum = 0;
    for (;;) {
        if (input.tab_at_end())
            return WALK4_END_OF_TAB;
        if (verbose)
            printf("\rExtracting: picture number %*d", 4, static_cast<int>(picnum));
        PAIR_ENTRY entry;
        entry.number = picnum;
        // From here the messages count the picture from 1.
        ++picnum;
        entry.width = -1;
        entry.height = -1;
        const auto ended = [&](int end) {
            entry.status = entry::Status::End;
            sink.take(entry, nullptr);
            return end;
        };
        const int32_t offset = tab_long(input);
        entry.offset = offset;
        if (offset < 0) {
            // A read that found no bytes is the end of the file, not a bad entry.
            if (input.tab_at_end()) {
                if (verbose)
                    printf("\rPicture %*d does not exist, all files processed.      ", 4, static_cast<int>(picnum));
                return WALK4_END_OF_TAB;
            }
            if (verbose)
                printf("\nError - negative offset in TAB file, ending.\n");
            return ended(WALK4_NEGATIVE_OFFSET);
        }
        if (offset >= datlength) {
            if (verbose) {
                printf("\nError - TAB offset for picture %d greater than DAT file.\n", static_cast<int>(picnum));
                printf("Input file type is probably unsupported, ending.\n");
            }
            return ended(WALK4_OFFSET_PAST_DAT);
        }
        entry.width = input.tab_byte();
        if (entry.width == EOF) {
            if (verbose)
                printf("\nError - negative width in TAB file, ending.\n");
            return ended(WALK4_NO_WIDTH);
        }
        entry.height = input.tab_byte();
        // The end-of-file value is no height: the entry is incomplete.
        if (entry.height == EOF) {
            if (verbose)
                printf("\nError - negative height in TAB file, ending.\n");
            return ended(WALK4_NO_HEIGHT);
        }
        if (verbose)
            printf(" (%*d x%*d, 4bpp)", 3, static_cast<int>(entry.width), 3, static_cast<int>(entry.height));
        int32_t width = entry.width;
        const int32_t height = entry.height;
        if (width % 8 != 0) {
            if (verbose)
                printf("\nWarning - image width is not multiplication of 8. Fixing width.\n");
            width = width / 8 * 8 + 8;
        }
        const int want = sink.want(entry);
        if (want == 0)
            continue;
        const size_t size = size_t(width) * size_t(height);  // at most 256 x 255
        if (size == 0) {
            // No pixels to read: nothing consumed.
            entry.status = entry::Status::Empty;
            sink.take(entry, nullptr);
            if (verbose)
                console_progress_shown(progress, stdout);
            continue;
        }
        ENTRY_PICTURE picture;
        picture.width = uint32_t(width);
        picture.height = uint32_t(height);
        picture.background = 255;
        PICTURE_RASTER raster;
        picture.in_raster =
            (want & PICTURE_INDICES) && sink.indices_raster(entry, picture.width, picture.height, &raster);
        const bool own = !picture.in_raster || (want & PICTURE_MASK);
        if ((own && !resize_checked(pixels, size)) || ((want & PICTURE_MASK) && !resize_checked(mask, size))) {
            if (verbose)
                printf("\nError - cannot allocate %lu bytes of memory, ending.\n", static_cast<unsigned long>(size));
            return WALK4_NO_MEMORY;
        }
        // The width is a whole number of chunks, so every pixel is written,
        // the transparent ones as 255.
        if (picture.in_raster) {
            for (int32_t r = 0; r < height; ++r)
                memset(raster.top + ptrdiff_t(r) * raster.stride + width, 0, raster.padding);
            entry.bytes = static_cast<uint32_t>(input.dat_rows(raster.top, raster.stride, offset, width, height, 255));
            if (want & PICTURE_MASK)
                for (int32_t r = 0; r < height; ++r)
                    memcpy(&pixels[size_t(r) * size_t(width)], raster.top + ptrdiff_t(r) * raster.stride,
                           size_t(width));
        } else {
            entry.bytes = static_cast<uint32_t>(input.dat_rows(pixels.data(), width, offset, width, height, 255));
        }
        *byte_total += entry.bytes;
        const uint64_t whole = uint64_t(5) * uint32_t(width / 8) * uint32_t(height);
        entry.status = entry.bytes < whole ? entry::Status::Truncated : entry::Status::Ok;
        if (want & PICTURE_MASK) {
            make_mask(pixels, mask);
            picture.mask = mask.data();
        }
        if ((want & PICTURE_AMBIGUOUS_MASK) && (want & PICTURE_INDICES)) {
            // No drawn index is the background 255: a BMP file's indices
            // tell the transparent pixels, and no mask is needed.
            picture.transparent = any_transparent(picture.in_raster ? raster.top : pixels.data(),
                                                  picture.in_raster ? raster.stride : width, width, height);
        }
        if ((want & PICTURE_INDICES) && !picture.in_raster)
            picture.indices = pixels.data();
        const bool parts = (want & (PICTURE_INDICES | PICTURE_MASK)) != 0;
        sink.take(entry, parts ? &picture : nullptr);
        if (verbose)
            console_progress_shown(progress, stdout);
    }
}
