// PNG files of any colour type, bit depth and interlacing, with any palette
// and tRNS chunk, made through libspng: the files editors save and the
// damaged ones, for the tests and the fuzz seeds. The product writes only
// what formats/png_write.h writes.
#ifndef FORMATS_PNG_VARIANTS_H
#define FORMATS_PNG_VARIANTS_H

#include <cstdint>
#include <vector>

#include "testdata/builders.h"

namespace pixfmt {

struct PngVariant {
    uint32_t width = 0;
    uint32_t height = 0;
    int colour_type = 3;  // PNG's: 0 grey, 2 red-green-blue, 3 indexed, 4 grey and alpha, 6 RGB and alpha
    int bit_depth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;
    std::vector<uint16_t> samples;       // every channel of every pixel, top row first, left to right
    std::vector<unsigned char> palette;  // red, green, blue per entry (indexed only)
    std::vector<unsigned char> trns;     // tRNS opacity per palette entry; none when empty (indexed only)
};

// The whole PNG file; empty when libspng refuses the variant.
Bytes png_variant(const PngVariant& variant);

// An indexed variant of `picture`'s indices at `bit_depth`, with `colours`
// entries of sample_palette() scaled to 8 bits.
PngVariant indexed_variant(const Picture& picture, int bit_depth, unsigned colours);

}  // namespace pixfmt

#endif
