/*
 * Measures and draws decimal numbers with a built-in 3 x 5 bitmap font. Nothing here checks
 * bounds, so a caller first needs number_width(number) pixels across and five rows free at the
 * drawing position.
 */
#include "formats/digits.h"

#include <cstring>

namespace pixfmt {

namespace {

// The digits 0 to 9, five rows of three pixels, the leftmost in bit 2.
const unsigned char kDigits[10][kDigitHeight] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

uint32_t number_width(uint32_t number)
{
    uint32_t digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits * (kDigitWidth + 1) - 1;
}

void draw_number(unsigned char* at, size_t stride, unsigned bytes, uint32_t number, const unsigned char* ink)
{
    // The digits come out lowest first, so 407 is stored as 7, 0, 4 and drawn from the end. The do
    // loop gives 0 its one digit, and the ten digits of the largest uint32_t fit.
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number != 0);
    for (int d = count - 1; d >= 0; --d, at += size_t(kDigitWidth + 1) * bytes)
        for (uint32_t y = 0; y < kDigitHeight; ++y)
            for (uint32_t x = 0; x < kDigitWidth; ++x)
                if ((kDigits[size_t(digits[d])][y] >> (kDigitWidth - 1 - x) & 1) != 0)
                    memcpy(at + y * stride + x * size_t(bytes), ink, bytes);
}

}  // namespace pixfmt
