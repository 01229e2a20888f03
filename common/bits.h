// Single-bit tests, bits numbered from the least significant.
#ifndef COMMON_BITS_H
#define COMMON_BITS_H

#include <cstdint>

// Bit n (0..7) of the low byte of c; 0 for any other n.
int32_t nth_bit(int32_t c, int32_t n);

// Bit n (0..31) of the big-endian 32-bit value at c; 0 for any other n.
int32_t nth_bit_fourbytes(const unsigned char* c, int32_t n);

#endif
