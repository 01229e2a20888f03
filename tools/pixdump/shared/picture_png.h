// A decoded picture as PNG files: 8-bit indexed with the scaled palette and
// every palette index as decoded; the transparent pixels (those the mask
// marks) get an index of their own, made fully transparent by tRNS, and
// every drawn pixel stays opaque. That index is the picture's preferred one
// (0 for 8bpp, 255 for 4bpp pictures) unless the picture draws it, then the
// lowest index the picture does not draw. A picture without transparent
// pixels has no tRNS. A picture that draws all 256 indices and has
// transparent pixels too is written without tRNS, its transparent pixels
// as decoded, and its mask in a second file (1-bit, white transparent).
#ifndef PIXDUMP_PICTURE_PNG_H
#define PIXDUMP_PICTURE_PNG_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/picture_image.h"
#include "formats/png_write.h"

namespace pixdump {

struct PngPicture {
    std::vector<unsigned char> png;
    std::vector<unsigned char> mask_png;  // empty when the picture needs no mask file
    int transparent = -1;                 // the index tRNS makes transparent, -1 for none
};

// The index that transparent pixels get, or -1 when no index is free or no
// pixel is transparent (*has_transparent tells which).
int choose_transparent_index(const unsigned char* indices, const unsigned char* mask, size_t pixels, int preferred,
                             bool* has_transparent);

// Encodes the picture (width x height indices and mask, 255 transparent),
// whose transparent pixels hold `background`; `scratch` is reused between
// pictures. Returns a PngWriteResult (formats/png_write.h).
int encode_picture_png(uint32_t width, uint32_t height, const unsigned char* indices, const unsigned char* mask,
                       int background, int preferred, const pixfmt::Rgb256& palette, int compression,
                       std::vector<unsigned char>* scratch, PngPicture* out);

}  // namespace pixdump

#endif
