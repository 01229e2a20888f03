// The whole pixdump4 walk over arbitrary TAB and DAT streams: it always
// ends, with one of its endings; every picture it hands on has a width that
// is a multiple of 8 and sizes inside a TAB entry's range, and pixels of 0
// to 15 or the fill 255; a sink that has the rows written into its own
// bottom-up, padded raster gets the same pixels and padding of 0, and is
// told whether any is transparent, no mask ever being needed. The walk
// over both files in memory sees every entry, picture and ending the walk
// over the streams sees.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "tools/pixdump4/walk4.h"

namespace {

struct Seen : PICTURE_SINK {
    int32_t pictures = 0;  // entries taken, but the one the walk ended on
    uint32_t consumed = 0;
    void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
    {
        FUZZ_CHECK(e.number == uint32_t(pictures));
        if (e.status == entry::Status::End) {
            FUZZ_CHECK(p == nullptr && e.bytes == 0 && ending.empty());
            ending = {e.number, e.offset, e.width, e.height};
            return;
        }
        FUZZ_CHECK(e.width >= 0 && e.width <= 255 && e.height >= 0 && e.height <= 255);
        ++pictures;
        consumed += e.bytes;
        statuses.push_back(e.status);
        if (e.status == entry::Status::Empty) {
            FUZZ_CHECK(p == nullptr && e.bytes == 0 && (e.width == 0 || e.height == 0));
            kept.emplace_back();
            return;
        }
        FUZZ_CHECK(p != nullptr && p->indices != nullptr && p->mask != nullptr && !p->in_raster);
        FUZZ_CHECK(p->width <= 256 && p->width % 8 == 0 && p->width >= uint32_t(e.width) &&
                   p->width - uint32_t(e.width) < 8);
        FUZZ_CHECK(p->height == uint32_t(e.height) && p->background == 255);
        const size_t area = size_t(p->width) * p->height;
        for (size_t i = 0; i < area; ++i) {
            FUZZ_CHECK(p->indices[i] <= 15 || p->indices[i] == 255);
            FUZZ_CHECK(p->mask[i] == (p->indices[i] == 255 ? 255 : 0));
        }
        FUZZ_CHECK((e.status == entry::Status::Truncated) == (e.bytes < 5u * uint32_t(p->width / 8 * p->height)));
        FUZZ_CHECK(e.status == entry::Status::Truncated || e.status == entry::Status::Ok);
        kept.emplace_back(p->indices, p->indices + area);
    }
    std::vector<fuzzsup::Bytes> kept;
    std::vector<entry::Status> statuses;
    std::vector<int64_t> ending;  // the entry the walk ended on
};

// Rows into a raster of its own, bottom row first, each padded to 4 bytes.
struct Rastered : PICTURE_SINK {
    fuzzsup::Bytes image;
    std::vector<fuzzsup::Bytes> kept;
    int want(const PAIR_ENTRY&) override { return PICTURE_DECODE | PICTURE_INDICES | PICTURE_AMBIGUOUS_MASK; }
    bool indices_raster(const PAIR_ENTRY&, uint32_t width, uint32_t height, PICTURE_RASTER* raster) override
    {
        const size_t row = size_t(width) + 3 - (size_t(width) + 3) % 4;
        image.assign(row * size_t(height) + 1, 0xCD);
        raster->top = image.data() + (height > 0 ? row * size_t(height - 1) : 0);
        raster->stride = -ptrdiff_t(row);
        raster->padding = uint32_t(row - size_t(width));
        return true;
    }
    void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
    {
        if (e.status == entry::Status::End)
            return;
        if (p == nullptr) {
            kept.emplace_back();
            return;
        }
        FUZZ_CHECK(p->in_raster && p->indices == nullptr && p->mask == nullptr);
        const size_t row = size_t(p->width) + 3 - (size_t(p->width) + 3) % 4;
        fuzzsup::Bytes pixels;
        for (uint32_t r = 0; r < p->height; ++r) {
            const unsigned char* at = image.data() + row * size_t(p->height - 1 - r);
            pixels.insert(pixels.end(), at, at + p->width);
            for (size_t i = size_t(p->width); i < row; ++i)
                FUZZ_CHECK(at[i] == 0);
        }
        FUZZ_CHECK(image.back() == 0xCD);
        // No drawn index is the background 255: never a mask to tell them apart.
        FUZZ_CHECK(p->transparent == (std::find(pixels.begin(), pixels.end(), 255) != pixels.end()));
        FUZZ_CHECK(!p->background_drawn);
        kept.push_back(pixels);
    }
};

}  // namespace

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
    FUZZ_CHECK(seen.ending.empty() == (end == WALK4_END_OF_TAB));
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
