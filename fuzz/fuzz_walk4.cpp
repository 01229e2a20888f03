// The whole pixdump4 walk over arbitrary TAB and DAT streams: it always
// ends, with one of its endings; every picture it hands on has a width that
// is a multiple of 8 and sizes inside a TAB entry's range, and pixels of 0
// to 15 or the fill 255.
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
        FUZZ_CHECK((p.status == PICTURE_TRUNCATED) == (p.consumed < 5u * uint32_t(p.width / 8 * p.height)));
        ++pictures;
        consumed += p.consumed;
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
    return 0;
}
