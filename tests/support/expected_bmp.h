// What the classic tools must write: the banner each run starts with, and
// the 8-bit BMP file of a picture, built by the library's BMP writer (whose
// own bytes are checked field by field).
#ifndef TESTS_SUPPORT_EXPECTED_BMP_H
#define TESTS_SUPPORT_EXPECTED_BMP_H

#include <string>

#include "common/bmp.h"
#include "testdata/builders.h"

namespace testing_support {

// The tool's title between an empty line and a rule of 31 dashes.
inline std::string classic_banner(const std::string& title)
{
    return "\n" + title + "\n" + std::string(31, '-') + "\n";
}

inline pixfmt::Bytes expected_bmp(int32_t width, int32_t height, const pixfmt::Bytes& pixels,
                                  const pixfmt::Bytes& pal = pixfmt::sample_palette())
{
    BMP_BUFFER buffer;
    build_bmp_idx(buffer, width, height, pal.data(), pixels.data(), 0, 1, 2, 4);
    return pixfmt::Bytes(buffer.image.begin(), buffer.image.end());
}

}  // namespace testing_support

#endif
