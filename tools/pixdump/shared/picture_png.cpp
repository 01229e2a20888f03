/*
 * Turns a decoded picture and its mask into PNG bytes in memory. A scan first looks for an index
 * that no drawn pixel uses; if there is one, the transparent pixels are written with it, and if
 * there is none, the mask becomes a second PNG. Repainted indices go into the caller's scratch
 * buffer, so the decoded ones stay unchanged.
 */
#include "tools/pixdump/shared/picture_png.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/checked_size.h"

namespace pixdump {

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t eight_bytes(const unsigned char* p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Whether any pixel is transparent, and whether a drawn pixel holds
// `preferred`, eight pixels at a time: a pixel is a drawn `preferred` where
// (index XOR preferred) OR mask is a zero byte.
void scan_preferred(const unsigned char* indices, const unsigned char* mask, size_t pixels, int preferred,
                    bool* any_transparent, bool* preferred_drawn)
{
    const uint64_t wanted = kLowBits * static_cast<unsigned char>(preferred);
    uint64_t transparent = 0, zero = 0;
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const uint64_t m = eight_bytes(mask + i);
        const uint64_t v = (eight_bytes(indices + i) ^ wanted) | m;
        transparent |= m;
        // Nonzero exactly when some byte of v is 0. With `preferred` 0, a drawn 0 gives the byte
        // 00 and sets its high bit, while a transparent 0 (mask 255) gives ff and sets nothing. A
        // borrow may also flag the byte above a zero one, which does not matter, as only zero or
        // not is asked.
        zero |= (v - kLowBits) & ~v & kHighBits;
    }
    bool drawn = zero != 0;
    // The last 0 to 7 pixels go one at a time, so that nothing past the buffers is read.
    for (; i < pixels; ++i) {
        transparent |= mask[i];
        drawn = drawn || (mask[i] == 0 && indices[i] == preferred);
    }
    *any_transparent = transparent != 0;
    *preferred_drawn = drawn;
}

}  // namespace

int choose_transparent_index(const unsigned char* indices, const unsigned char* mask, size_t pixels, int preferred,
                             bool* has_transparent)
{
    // Mostly the preferred index is free: a quick pass says so.
    bool preferred_drawn = false;
    scan_preferred(indices, mask, pixels, preferred, has_transparent, &preferred_drawn);
    if (!*has_transparent)
        return -1;
    if (!preferred_drawn)
        return preferred;
    std::array<unsigned char, 256> drawn{};
    // A drawn pixel marks its index; a transparent one marks nothing.
    for (size_t i = 0; i < pixels; ++i)
        drawn[indices[i]] |= static_cast<unsigned char>(mask[i] == 0);
    for (int i = 0; i < 256; ++i)
        if (!drawn[size_t(i)])
            return i;
    // All 256 indices are drawn. *has_transparent is true here, which tells this -1 from the one
    // above.
    return -1;
}

int encode_picture_png(uint32_t width, uint32_t height, const unsigned char* indices, const unsigned char* mask,
                       int background, int preferred, const pixfmt::Rgb256& palette, int compression,
                       std::vector<unsigned char>* scratch, PngPicture* out)
{
    out->mask_png.clear();
    const size_t pixels = size_t(width) * height;
    bool has_transparent = false;
    out->transparent = choose_transparent_index(indices, mask, pixels, preferred, &has_transparent);
    const unsigned char* rows = indices;
    // Transparent pixels already hold `background`, so only another index needs a repaint. If
    // `background` and `preferred` are 0 and the picture draws 0 and 1 but not 2, they become 2
    // while the drawn zeros stay 0.
    if (out->transparent >= 0 && out->transparent != background) {
        if (!resize_checked(*scratch, pixels))
            return static_cast<int>(pixfmt::PngWriteResult::NoMemory);
        const unsigned char t = static_cast<unsigned char>(out->transparent);
        for (size_t i = 0; i < pixels; ++i)
            (*scratch)[i] = mask[i] != 0 ? t : indices[i];
        rows = scratch->data();
    }
    const auto result =
        pixfmt::write_indexed_png(out->png, width, height, rows, palette, out->transparent, compression);
    if (result != pixfmt::PngWriteResult::Ok || !has_transparent || out->transparent >= 0)
        return static_cast<int>(result);
    return static_cast<int>(pixfmt::write_mask_png(out->mask_png, width, height, mask, compression));
}

}  // namespace pixdump
