#include "rnc/codec.h"

#include <array>

namespace {

// Eight tables of 256: table[k][b] is the CRC of byte b followed by k zero
// bytes, so eight bytes are folded in per step (slicing by eight).
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables make_tables()
{
    CrcTables t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t[0][b] = static_cast<uint16_t>(crc);
    }
    for (unsigned b = 0; b < 256; ++b)
        for (int k = 1; k < 8; ++k)
            t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr CrcTables kTables = make_tables();

}  // namespace

uint16_t rnc_crc16(const unsigned char* data, size_t size, uint16_t crc)
{
    unsigned c = crc;
    while (size >= 8) {
        c = kTables[7][(data[0] ^ c) & 0xFF] ^ kTables[6][(data[1] ^ (c >> 8)) & 0xFF] ^ kTables[5][data[2]] ^
            kTables[4][data[3]] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0)
        c = (c >> 8) ^ kTables[0][(c ^ *data++) & 0xFF];
    return static_cast<uint16_t>(c);
}

namespace {

// The CRC's state after a zero byte, as a map on the 16 bits of the state
// before: linear, so held as the images of the single bits.
using CrcMap = std::array<uint16_t, 16>;

uint16_t carry(const CrcMap& m, unsigned c)
{
    unsigned r = 0;
    for (unsigned i = 0; c != 0; ++i, c >>= 1)
        if (c & 1)
            r ^= m[i];
    return static_cast<uint16_t>(r);
}

CrcMap twice(const CrcMap& m)
{
    CrcMap r{};
    for (unsigned i = 0; i < 16; ++i)
        r[i] = carry(m, m[i]);
    return r;
}

}  // namespace

uint16_t rnc_crc16_combine(uint16_t crc_a, uint16_t crc_b, size_t length_b)
{
    // With an initial value of 0 and no final XOR, the CRC of A then B is
    // A's CRC carried through |B| zero bytes, XOR B's own: the carrying by
    // squaring the one-byte map.
    CrcMap step{};
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned c = 1u << i;
        step[i] = static_cast<uint16_t>((c >> 8) ^ kTables[0][c & 0xFF]);
    }
    unsigned c = crc_a;
    for (size_t n = length_b; n != 0 && c != 0; n >>= 1) {
        if (n & 1)
            c = carry(step, c);
        step = twice(step);
    }
    return static_cast<uint16_t>(c ^ crc_b);
}
