/*
 * Shifts and masks out one bit: bit 10 of four bytes is bit 2 of c[2].
 */
#include "common/bits.h"

int32_t nth_bit(int32_t c, int32_t n)
{
    if (n < 0 || n > 7)
        return 0;
    return ((c & 0xFF) >> n) & 1;
}

int32_t nth_bit_fourbytes(const unsigned char* c, int32_t n)
{
    if (n < 0 || n > 31)
        return 0;
    return nth_bit(c[3 - n / 8], n % 8);
}
