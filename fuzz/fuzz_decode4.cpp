// The 4bpp decoder over arbitrary data, offsets and sizes: the same pixels
// and count as one read per chunk, nothing written outside the buffer,
// transparent pixels keep the fill, opaque ones hold 0 to 15. Writing the
// transparent pixels as a value gives, into a buffer never filled, what
// keeping them gives in one filled with that value, and into bottom-up rows
// as well. The decoder over the DAT file in memory gives what the stream
// gives, count and pixels.
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_decoders.h"
#include "tools/pixdump4/decode4.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    fuzzsup::Input in(raw, size);
    const int32_t width = int32_t(in.u16() % 300);  // multiples of 8 and not
    const int32_t height = int32_t(in.u8());
    const fuzzsup::Bytes dat = in.rest();
    const int32_t off = dat.empty() ? 0 : int32_t(in.u16() % dat.size());
    FILE* fast_fp = fuzzsup::open_memory_stream(dat);
    FILE* ref_fp = fuzzsup::open_memory_stream(dat);

    constexpr size_t kGuard = 16;
    const size_t area = size_t(width) * size_t(height);
    fuzzsup::Bytes fast(area + kGuard, 255), ref(area, 255);
    const int32_t count = read_dat_image_4bpp_chunk5(fast.data(), fast_fp, off, width, height);
    const int32_t ref_count = fuzzsup::reference_decode4(ref.data(), ref_fp, off, width, height);
    FUZZ_CHECK(count == ref_count);
    FUZZ_CHECK(count >= 0 && count <= 5 * ((width + 7) / 8) * height);
    FUZZ_CHECK(ftell(fast_fp) == ftell(ref_fp));
    for (size_t i = 0; i < area; ++i) {
        FUZZ_CHECK(fast[i] == ref[i]);
        FUZZ_CHECK(fast[i] <= 15 || fast[i] == 255);
    }
    for (size_t i = area; i < area + kGuard; ++i)
        FUZZ_CHECK(fast[i] == 255);
    fclose(fast_fp);
    fclose(ref_fp);

    for (int transparent : {255, 0, 7}) {
        FILE* kept_fp = fuzzsup::open_memory_stream(dat);
        FILE* filled_fp = fuzzsup::open_memory_stream(dat);
        fuzzsup::Bytes kept(area, static_cast<unsigned char>(transparent));
        fuzzsup::Bytes filled(area + kGuard, 0xCD);
        const int32_t kept_count = read_dat_image_4bpp_chunk5(kept.data(), kept_fp, off, width, height);
        // Bottom row first, as a file image keeps them.
        unsigned char* top = filled.data() + (height > 0 ? size_t(width) * size_t(height - 1) : 0);
        const int32_t filled_count =
            read_dat_image_4bpp_rows(top, -ptrdiff_t(width), filled_fp, off, width, height, transparent);
        FUZZ_CHECK(filled_count == kept_count);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t x = 0; x < width; ++x)
                FUZZ_CHECK(top[-ptrdiff_t(r) * width + x] == kept[size_t(r) * size_t(width) + size_t(x)]);
        for (size_t i = area; i < area + kGuard; ++i)
            FUZZ_CHECK(filled[i] == 0xCD);
        fuzzsup::Bytes in_memory(area + kGuard, 0xCD);
        unsigned char* memory_top = in_memory.data() + (height > 0 ? size_t(width) * size_t(height - 1) : 0);
        FUZZ_CHECK(decode4_rows_in_memory(memory_top, -ptrdiff_t(width), dat.data(), dat.size(), off, width, height,
                                          transparent) == kept_count);
        FUZZ_CHECK(in_memory == filled);
        fclose(kept_fp);
        fclose(filled_fp);
    }
    return 0;
}
