// The whole pixdump4 walk over arbitrary TAB and DAT streams: it always
// ends, with one of its endings; every picture it hands on has a width that
// is a multiple of 8 and sizes inside a TAB entry's range, and pixels of 0
// to 15 or the fill 255.
#include "fuzz/fuzz_support.h"
#include "tools/pixdump4/walk4.h"

namespace {

struct Seen {
    int32_t pictures = 0;
};

void check_picture(void* context, const char* name, int32_t width, int32_t height, const unsigned char* pixels)
{
    Seen* seen = static_cast<Seen*>(context);
    FUZZ_CHECK(name != nullptr && name[0] == 'p');
    FUZZ_CHECK(width >= 0 && width <= 256 && width % 8 == 0);
    FUZZ_CHECK(height >= 0 && height <= 255);
    for (int32_t i = 0; i < width * height; ++i)
        FUZZ_CHECK(pixels[i] <= 15 || pixels[i] == 255);
    ++seen->pictures;
}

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
    const int end = walk_tab_4bpp(tabfp, datfp, int32_t(dat.size()), check_picture, &seen, &total);
    FUZZ_CHECK(end >= WALK4_END_OF_TAB && end <= WALK4_NO_HEIGHT);
    // One picture per whole entry at most, after the leading one.
    FUZZ_CHECK(seen.pictures <= int32_t(tab.size() / 6));
    FUZZ_CHECK(total <= uint32_t(seen.pictures) * 5u * 32u * 255u);
    fclose(tabfp);
    fclose(datfp);
    return 0;
}
