/*
 * Turns one index byte and one opacity byte per pixel into bit-planes, row by row. Sizes and
 * indices are checked first, so a refused picture adds nothing to the output. The chunks are then
 * built inside the function handed to append_encoded, whose result goes back to the caller.
 */
#include "tools/pixdump4/encode4.h"

namespace pixfmt {

EncodeResult append_4bpp(const Picture& picture, bool transparent_noise, Bytes* out)
{
    if (!whole_picture(picture))
        return EncodeResult::BadPicture;
    const uint32_t chunks = (picture.width + 7) / 8;
    // The raised width may pass kMaxSide by one, the height may not.
    if (chunks * 8 > kMaxSide + 1 || picture.height > kMaxSide)
        return EncodeResult::TooLarge;
    // An index above 15 under a transparent pixel is accepted, since it is never written.
    for (size_t i = 0; i < picture.index.size(); ++i)
        if (picture.opaque[i] && picture.index[i] > 15)
            return EncodeResult::BadIndex;
    return append_encoded(out, [&] {
        reserve_more(out, size_t(5) * chunks * picture.height);
        const unsigned noise = transparent_noise ? 0xF : 0;
        for (uint32_t y = 0; y < picture.height; ++y) {
            const unsigned char* index = picture.index.data() + size_t(y) * picture.width;
            const unsigned char* opaque = picture.opaque.data() + size_t(y) * picture.width;
            for (uint32_t x = 0; x < chunks * 8; x += 8) {
                // Columns past the width are padding: transparent.
                unsigned mask = 0xFF, plane0 = 0, plane1 = 0, plane2 = 0, plane3 = 0;
                // With a width of 13 the second chunk has n = 5: its last three pixels stay
                // transparent with clear planes, even with noise.
                const uint32_t n = picture.width - x < 8 ? picture.width - x : 8;
                for (uint32_t k = 0; k < n; ++k) {
                    const unsigned bit = 0x80u >> k;
                    const bool drawn = opaque[x + k] != 0;
                    const unsigned value = drawn ? index[x + k] : noise;
                    // A drawn 5 at k = 2 clears 0x20 in the mask and sets it in planes 0 and 2.
                    mask &= drawn ? ~bit : 0xFFu;
                    plane0 |= (value & 1u) ? bit : 0;
                    plane1 |= (value & 2u) ? bit : 0;
                    plane2 |= (value & 4u) ? bit : 0;
                    plane3 |= (value & 8u) ? bit : 0;
                }
                const unsigned char chunk[5] = {static_cast<unsigned char>(mask), static_cast<unsigned char>(plane0),
                                                static_cast<unsigned char>(plane1), static_cast<unsigned char>(plane2),
                                                static_cast<unsigned char>(plane3)};
                out->insert(out->end(), chunk, chunk + 5);
            }
        }
        return EncodeResult::Ok;
    });
}

}  // namespace pixfmt
