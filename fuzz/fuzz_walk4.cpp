// The whole pixdump4 walk over arbitrary TAB and DAT streams: it always
// ends, with one of its endings; every picture it hands on has a width that
// is a multiple of 8 and sizes inside a TAB entry's range, and pixels of 0
// to 15 or the fill 255; a sink that has the rows written into its own
// bottom-up, padded raster gets the same pixels and padding of 0. The walk
// over both files in memory sees every entry, picture and ending the walk
// over the streams sees.
#include "fuzz/fuzz_support.h"
#include "tools/pixdump4/walk4.h"

namespace {

struct Seen : PICTURE4_SINK {
    int32_t pictures = 0;
    uint32_t consumed = 0;
    void take(const PICTURE4& p) override
    {
        FUZZ_CHECK(p.picnum == pictures);
        FUZZ_CHECK(p.width >= 0 && p.width <= 256 && p.width % 8 == 0);
        FUZZ_CHECK(p.width - p.entry.width >= 0 && p.width - p.entry.width < 8);
        FUZZ_CHECK(p.height == p.entry.height && p.height >= 0 && p.height <= 255);
        FUZZ_CHECK((p.pixels != nullptr && p.mask != nullptr) || p.width * p.height == 0);
        for (int32_t i = 0; i < p.width * p.height; ++i) {
            FUZZ_CHECK(p.pixels[i] <= 15 || p.pixels[i] == 255);
            FUZZ_CHECK(p.mask[i] == (p.pixels[i] == 255 ? 255 : 0));
        }
        FUZZ_CHECK((p.status == entry::Status::Truncated) == (p.consumed < 5u * uint32_t(p.width / 8 * p.height)));
        ++pictures;
        consumed += p.consumed;
        kept.emplace_back(p.pixels, p.pixels + size_t(p.width) * size_t(p.height));
        statuses.push_back(p.status);
    }
    void ended(int32_t picnum, const TAB4_ENTRY& entry, int end) override
    {
        ending = {picnum, entry.offset, entry.width, entry.height, end};
    }
    std::vector<fuzzsup::Bytes> kept;
    std::vector<entry::Status> statuses;
    std::vector<int64_t> ending;  // the entry the walk ended on, and how
};

// Rows into a raster of its own, bottom row first, each padded to 4 bytes.
struct Rastered : PICTURE4_SINK {
    fuzzsup::Bytes image;
    std::vector<fuzzsup::Bytes> kept;
    int want(int32_t, const TAB4_ENTRY&) override { return PICTURE_DECODE | PICTURE_INDICES; }
    bool indices_raster(const PICTURE4& p, PICTURE_RASTER* raster) override
    {
        const size_t row = size_t(p.width) + 3 - (size_t(p.width) + 3) % 4;
        image.assign(row * size_t(p.height) + 1, 0xCD);
        raster->top = image.data() + (p.height > 0 ? row * size_t(p.height - 1) : 0);
        raster->stride = -ptrdiff_t(row);
        raster->padding = uint32_t(row - size_t(p.width));
        return true;
    }
    void take(const PICTURE4& p) override
    {
        FUZZ_CHECK(p.in_raster && p.pixels == nullptr);
        const size_t row = size_t(p.width) + 3 - (size_t(p.width) + 3) % 4;
        fuzzsup::Bytes pixels;
        for (int32_t r = 0; r < p.height; ++r) {
            const unsigned char* at = image.data() + row * size_t(p.height - 1 - r);
            pixels.insert(pixels.end(), at, at + p.width);
            for (size_t i = size_t(p.width); i < row; ++i)
                FUZZ_CHECK(at[i] == 0);
        }
        FUZZ_CHECK(image.back() == 0xCD);
        kept.push_back(pixels);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsup::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    const fuzzsup::TwoFiles files = fuzzsup::split_two_files(raw, size, 511);
    const fuzzsup::Bytes& tab = files.first;
    const fuzzsup::Bytes& dat = files.second;
    FILE* tabfp = fuzzsup::open_memory_stream(tab);
    FILE* datfp = fuzzsup::open_memory_stream(dat);
    Seen seen;
    uint32_t total = 0;
    const int end = walk_tab_4bpp(tabfp, datfp, int32_t(dat.size()), seen, &total, int(tab.size() & 1));
    FUZZ_CHECK(total == seen.consumed);
    FUZZ_CHECK(end >= WALK4_END_OF_TAB && end <= WALK4_NO_HEIGHT);
    // One picture per whole entry at most, after the leading one.
    FUZZ_CHECK(seen.pictures <= int32_t(tab.size() / 6));
    FUZZ_CHECK(total <= uint32_t(seen.pictures) * 5u * 32u * 255u);
    fclose(tabfp);
    fclose(datfp);

    tabfp = fuzzsup::open_memory_stream(tab);
    datfp = fuzzsup::open_memory_stream(dat);
    Rastered rastered;
    uint32_t again = 0;
    FUZZ_CHECK(walk_tab_4bpp(tabfp, datfp, int32_t(dat.size()), rastered, &again, 0) == end);
    FUZZ_CHECK(again == total && rastered.kept == seen.kept);
    fclose(tabfp);
    fclose(datfp);

    Seen in_memory;
    uint32_t memory_total = 0;
    FUZZ_CHECK(walk_tab_4bpp_in_memory(tab.data(), tab.size(), dat.data(), int32_t(dat.size()), in_memory,
                                       &memory_total, 0) == end);
    FUZZ_CHECK(memory_total == total && in_memory.pictures == seen.pictures && in_memory.kept == seen.kept);
    FUZZ_CHECK(in_memory.statuses == seen.statuses && in_memory.ending == seen.ending);
    return 0;
}
