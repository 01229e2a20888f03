/*
 * Turns a picture of palette indices and an opacity plane into run-length bytes, row by row. Each
 * row is cut into the longest spans of equal opacity, and a span is written as skips or as runs
 * followed by their pixels. The size checks come before anything is appended, so a picture they
 * refuse leaves the output untouched.
 */
#include "picpair8/encode8.h"

namespace pixfmt {

EncodeResult append_8bpp(const Picture& picture, Bytes* out)
{
    if (!whole_picture(picture))
        return EncodeResult::BadPicture;
    if (picture.width > kMaxSide || picture.height > kMaxSide)
        return EncodeResult::TooLarge;
    return append_encoded(out, [&] {
        // At most 2 bytes per pixel and one per row end, so one reservation does.
        reserve_more(out, 2 * picture.index.size() + picture.height);
        for (uint32_t y = 0; y < picture.height; ++y) {
            const size_t row = size_t(y) * picture.width;
            uint32_t x = 0;
            while (x < picture.width) {
                uint32_t end = x;
                const bool opaque = picture.opaque[row + x] != 0;
                while (end < picture.width && (picture.opaque[row + end] != 0) == opaque)
                    ++end;
                if (!opaque) {
                    // The break leaves only the column loop, so the 0 below still ends the row; a
                    // fully transparent row is that one byte.
                    if (end == picture.width)
                        break;  // the end of row leaves the rest transparent
                    // A skip of n is stored as 256 - n, so 300 pixels become 128, 128 and 212.
                    for (uint32_t left = end - x; left > 0;) {
                        const uint32_t n = left < 128 ? left : 128;
                        out->push_back(static_cast<unsigned char>(256 - n));
                        left -= n;
                    }
                } else {
                    for (uint32_t at = x; at < end;) {
                        const uint32_t n = end - at < 127 ? end - at : 127;
                        out->push_back(static_cast<unsigned char>(n));
                        out->insert(out->end(), picture.index.begin() + long(row + at),
                                    picture.index.begin() + long(row + at + n));
                        at += n;
                    }
                }
                x = end;
            }
            out->push_back(0);
        }
        return EncodeResult::Ok;
    });
}

}  // namespace pixfmt
