// The 8bpp decoder over arbitrary data, offsets and sizes: the same pixels,
// mask, consumed size and result as the step-by-step decoder; buffers of
// exactly width x height; mask bytes 0 or 255 with data 0 under 255. The
// same through a stretch index of small blocks (so that short inputs cross
// their stretches through it), for every part asked for, measured alone,
// and into a raster of bottom-up padded rows as a BMP file stores them; the
// pixels counted as drawn and whether a drawn one holds 0 as the
// step-by-step decoder's mask says.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_decoders.h"
#include "picpair8/decode8.h"
#include "picpair8/picpair8.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    fuzzsup::Input in(raw, size);
    const uint32_t width = in.u8() + (in.u8() & 1 ? 256 : 0);  // a few past the TAB's byte range
    const uint32_t height = in.u8();
    const uint32_t off = in.u16();
    const uint32_t block = in.u8() % 9;  // 0: no index
    DATFILE datf;
    const fuzzsup::Bytes file = in.rest();
    datf.data.assign(file.begin(), file.end());
    datf.filelength = uint32_t(file.size());

    IMAGEITEM item;
    uint32_t consumed = 0;
    const int result = read_dat_image_idx(&item, &consumed, &datf, off, width, height);
    FUZZ_CHECK(result == 0 || result == 2 || result == 4 || result == 6);
    FUZZ_CHECK(item.width == width && item.height == height);
    FUZZ_CHECK(item.data.size() == size_t(width) * height && item.alpha.size() == item.data.size());
    for (size_t i = 0; i < item.data.size(); ++i) {
        FUZZ_CHECK(item.alpha[i] == 0 || item.alpha[i] == 255);
        FUZZ_CHECK(item.alpha[i] == 0 || item.data[i] == 0);
    }
    const fuzzsup::Reference8 ref = fuzzsup::reference_decode8(file, off, width, height);
    FUZZ_CHECK(result == ref.result);
    FUZZ_CHECK(consumed == ref.consumed);
    FUZZ_CHECK(std::equal(item.data.begin(), item.data.end(), ref.data.begin()));
    FUZZ_CHECK(std::equal(item.alpha.begin(), item.alpha.end(), ref.alpha.begin()));
    // Past the end of the data every control byte ends a row, so decoding ends.
    FUZZ_CHECK(height == 0 || consumed >= 1);

    // Through the index, into a buffer that held another picture before.
    STRETCH_INDEX index;
    stretch_index_init(&index, datf.data.data(), datf.filelength, block);
    IMAGEITEM reused;
    reused.data.assign(size_t(width) * height + 7, 0xAB);
    const uint64_t ref_drawn = uint64_t(std::count(ref.alpha.begin(), ref.alpha.end(), 0));
    bool ref_zero_drawn = false;
    for (size_t i = 0; i < ref.data.size(); ++i)
        ref_zero_drawn = ref_zero_drawn || (ref.alpha[i] == 0 && ref.data[i] == 0);
    for (int parts : {int(DECODE_INDICES), int(DECODE_MASK), DECODE_INDICES | DECODE_MASK, 0}) {
        uint32_t again = 0;
        FUZZ_CHECK(decode8_picture(&reused, &again, &datf, off, width, height, parts, &index, nullptr) == ref.result);
        FUZZ_CHECK(again == ref.consumed);
        uint64_t drawn = 0;
        uint32_t counted = 0;
        FUZZ_CHECK(decode8_picture_counted(&reused, &counted, &datf, off, width, height, parts, &index, nullptr,
                                           &drawn) == ref.result);
        FUZZ_CHECK(counted == ref.consumed && drawn == ref_drawn);
        if (parts & DECODE_INDICES)
            FUZZ_CHECK(decode8_zero_drawn(PICTURE_RASTER{reused.data.data(), ptrdiff_t(width), 0}, width, height,
                                          drawn) == ref_zero_drawn);
        if (parts & DECODE_INDICES)
            FUZZ_CHECK(reused.data.size() == ref.data.size() &&
                       std::equal(reused.data.begin(), reused.data.end(), ref.data.begin()));
        if (parts & DECODE_MASK)
            FUZZ_CHECK(reused.alpha.size() == ref.alpha.size() &&
                       std::equal(reused.alpha.begin(), reused.alpha.end(), ref.alpha.begin()));
    }

    // Into bottom-up rows with padding, between guard bytes that must stay as they were.
    const uint32_t padding = (4 - width % 4) % 4;
    const size_t row = size_t(width) + padding;
    // Once as the classic tools decode, once counting the pixels drawn.
    for (const bool count : {false, true}) {
        fuzzsup::Bytes file_image(16 + row * height + 16, 0xCD);
        PICTURE_RASTER raster{file_image.data() + 16 + (height > 0 ? row * (height - 1) : 0), -ptrdiff_t(row),
                              padding};
        uint32_t rastered = 0;
        uint64_t drawn = 0;
        FUZZ_CHECK((count ? decode8_picture_counted(&reused, &rastered, &datf, off, width, height, DECODE_INDICES,
                                                    &index, &raster, &drawn)
                          : decode8_picture(&reused, &rastered, &datf, off, width, height, DECODE_INDICES, &index,
                                            &raster)) == ref.result);
        FUZZ_CHECK(rastered == ref.consumed);
        if (count)
            FUZZ_CHECK(drawn == ref_drawn && decode8_zero_drawn(raster, width, height, drawn) == ref_zero_drawn);
        for (size_t i = 0; i < 16; ++i)
            FUZZ_CHECK(file_image[i] == 0xCD && file_image[file_image.size() - 1 - i] == 0xCD);
        for (uint32_t r = 0; r < height; ++r) {
            const unsigned char* at = file_image.data() + 16 + row * (height - 1 - r);
            FUZZ_CHECK(std::equal(at, at + width, ref.data.begin() + ptrdiff_t(size_t(r) * width)));
            for (uint32_t i = 0; i < padding; ++i)
                FUZZ_CHECK(at[width + i] == 0);
        }
    }
    return 0;
}
