/*
 * Turns an indexed picture and its transparency mask into a PNG, with transparency as one palette
 * index where a free one exists, else as a second mask PNG.
 */
#include "tools/pixdump/extract/picture_png.h"

#include <array>

#include "common/checked_size.h"

// `preferred` must be 0 to 255. The result is -1 both without transparent pixels and when all 256
// indices are drawn; *has_transparent tells the two apart.
int choose_transparent_index(const unsigned char* indices, const unsigned char* mask, size_t pixels,
                             int preferred, bool* has_transparent)
{
    std::array<unsigned char, 256> drawn{};
    unsigned char any_transparent = 0;
    for (size_t i = 0; i < pixels; ++i) {
        // A drawn pixel marks its index; a transparent one marks nothing.
        drawn[indices[i]] |= static_cast<unsigned char>(mask[i] == 0);
        any_transparent |= mask[i];
    }
    *has_transparent = any_transparent != 0;
    if (!*has_transparent)
        return -1;
    if (!drawn[size_t(preferred)])
        return preferred;
    // The lowest free index: with 0 to 9 and `preferred` drawn, and 10 not, this gives 10.
    for (int i = 0; i < 256; ++i)
        if (!drawn[size_t(i)])
            return i;
    return -1;
}

int encode_picture_png(uint32_t width, uint32_t height, const unsigned char* indices, const unsigned char* mask,
                       int background, int preferred, const pixfmt::Rgb256& palette, int compression,
                       std::vector<unsigned char>* scratch, PNG_PICTURE* out)
{
    out->mask_png.clear();
    const size_t pixels = size_t(width) * height;
    bool has_transparent = false;
    out->transparent = choose_transparent_index(indices, mask, pixels, preferred, &has_transparent);
    const unsigned char* rows = indices;
    // When the index equals `background` the rows go out as they are, so transparent pixels must
    // already hold `background`.
    if (out->transparent >= 0 && out->transparent != background) {
        if (!resize_checked(*scratch, pixels))
            return pixfmt::PNG_WRITE_NO_MEMORY;
        const unsigned char t = static_cast<unsigned char>(out->transparent);
        for (size_t i = 0; i < pixels; ++i)
            (*scratch)[i] = mask[i] != 0 ? t : indices[i];
        rows = scratch->data();
    }
    const int result = pixfmt::write_indexed_png(out->png, width, height, rows, palette, out->transparent, compression);
    // A mask is needed only when transparent pixels exist and no index was free for them.
    if (result != pixfmt::PNG_WRITE_OK || !has_transparent || out->transparent >= 0)
        return result;
    return pixfmt::write_mask_png(out->mask_png, width, height, mask, compression);
}
