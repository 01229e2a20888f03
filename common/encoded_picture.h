// A picture as the decoders produce it and the encoders take it, the
// encoders' results, and what every encoder does the same way: the check
// of the picture's arrays, the room it asks for, the cut back on failure.
// Each pair kind's encoder stands beside its decoder (picpair8/encode8.h,
// tools/pixdump4/encode4.h).
#ifndef COMMON_ENCODED_PICTURE_H
#define COMMON_ENCODED_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace pixfmt {

using Bytes = std::vector<unsigned char>;

// A picture as the decoders produce it: top row first, one palette index and
// one opacity flag per pixel.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> index;   // palette index; 0 under transparent pixels
    std::vector<unsigned char> opaque;  // 1 drawn, 0 transparent

    Picture() = default;
    Picture(uint32_t w, uint32_t h) : width(w), height(h), index(size_t(w) * h, 0), opaque(size_t(w) * h, 0) {}
    void set(uint32_t x, uint32_t y, unsigned char colour)
    {
        index[size_t(y) * width + x] = colour;
        opaque[size_t(y) * width + x] = 1;
    }
};

// Results of the encoders; on any but Ok `out` is left as it was.
enum class EncodeResult {
    Ok,
    BadPicture,  // its index or opaque array is not width x height long
    TooLarge,    // wider or taller than a TAB entry's byte holds: over 255 (4bpp: over 256 once the width is
                 // raised to a multiple of 8)
    BadIndex,    // 4bpp: an opaque pixel's index above 15
    NoMemory,
};

// A TAB entry holds the width and the height in one byte each.
constexpr uint32_t kMaxSide = 255;

// Its index and opaque arrays are width x height long.
inline bool whole_picture(const Picture& picture)
{
    const size_t pixels = size_t(picture.width) * picture.height;
    return picture.index.size() == pixels && picture.opaque.size() == pixels;
}

// Runs `encoding` into *out, which it may grow; on failure *out is cut back.
template <class Encoding>
EncodeResult append_encoded(Bytes* out, Encoding encoding)
{
    const size_t before = out->size();
    EncodeResult result = EncodeResult::Ok;
    try {
        result = encoding();
    } catch (const std::bad_alloc&) {
        result = EncodeResult::NoMemory;
    } catch (const std::length_error&) {
        result = EncodeResult::NoMemory;
    }
    if (result != EncodeResult::Ok)
        out->resize(before);
    return result;
}

// Room for `extra` more bytes, growing geometrically, so that appending
// picture after picture to one buffer stays linear.
inline void reserve_more(Bytes* out, size_t extra)
{
    const size_t needed = out->size() + extra;
    if (needed > out->capacity())
        out->reserve(needed > 2 * out->capacity() ? needed : 2 * out->capacity());
}

// Appends `v` as 4 bytes, least significant first.
inline void put_le32(Bytes& out, uint32_t v)
{
    out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                           static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)});
}

}  // namespace pixfmt

#endif
