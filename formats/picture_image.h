// What the readers of edited picture files give back: palette indices with
// the palette and per-entry opacity the file holds (an indexed PNG, an 8-bit
// BMP), or a mask of transparent pixels (a grey PNG), and the limits the
// caller puts on a picture's size.
#ifndef FORMATS_PICTURE_IMAGE_H
#define FORMATS_PICTURE_IMAGE_H

#include <array>
#include <cstdint>
#include <vector>

namespace pixfmt {

// 256 palette entries of 8-bit red, green, blue, entry 0 first.
using Rgb256 = std::array<unsigned char, 768>;

// Every entry fully opaque.
inline std::array<unsigned char, 256> opaque_alpha()
{
    std::array<unsigned char, 256> alpha;
    alpha.fill(255);
    return alpha;
}

struct IndexedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> index;  // width x height palette indices, top row first
    uint32_t colours = 0;              // palette entries the file defines, 1 to 256; every index is below it
    Rgb256 palette{};                  // the file's colours; 0 past `colours`
    std::array<unsigned char, 256> alpha = opaque_alpha();  // opacity per entry: 0 transparent, 255 opaque
};

struct MaskImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> transparent;  // width x height, top row first: 1 white (transparent), 0 black
};

// The largest picture a reader accepts; anything wider or taller is refused
// before its pixels are allocated.
struct ReadLimits {
    uint32_t max_width = 255;
    uint32_t max_height = 255;
};

}  // namespace pixfmt

#endif
