// The digits this project draws numbers with, on contact sheets and palette
// swatches: 3 x 5 pixels each, 1 pixel apart, so that a number of four
// digits takes 15 pixels across.
#ifndef FORMATS_DIGITS_H
#define FORMATS_DIGITS_H

#include <cstddef>
#include <cstdint>

namespace pixfmt {

constexpr uint32_t kDigitWidth = 3;
constexpr uint32_t kDigitHeight = 5;

// Width of `number` in the digits.
uint32_t number_width(uint32_t number);

// Draws `number` in the digits: `bytes` bytes a pixel, `stride` bytes a row,
// its top-left pixel at `at`; each lit pixel gets the `bytes` bytes of `ink`.
void draw_number(unsigned char* at, size_t stride, unsigned bytes, uint32_t number, const unsigned char* ink);

}  // namespace pixfmt

#endif
