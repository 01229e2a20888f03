/*
 * Assembles and splits 16- and 32-bit integers one byte at a time with shifts, so the result
 * depends neither on the host's byte order nor on the alignment of the buffer. The functions share
 * no state. The stream versions move the file position on by two or four bytes and report no
 * failure themselves, so a caller has to ask the stream.
 */
#include "common/byteorder.h"

uint16_t read_short_le_buf(const unsigned char* buff)
{
    return static_cast<uint16_t>(buff[0] | (buff[1] << 8));
}

int32_t read_long_le_buf(const unsigned char* buff)
{
    // Widening before the shift matters: a byte of 0x80 or more, promoted to int, would be shifted
    // into the sign bit.
    const uint32_t v =
        uint32_t(buff[0]) | (uint32_t(buff[1]) << 8) | (uint32_t(buff[2]) << 16) | (uint32_t(buff[3]) << 24);
    return static_cast<int32_t>(v);
}

int32_t read_long_be_buf(const unsigned char* buff)
{
    const uint32_t v =
        (uint32_t(buff[0]) << 24) | (uint32_t(buff[1]) << 16) | (uint32_t(buff[2]) << 8) | uint32_t(buff[3]);
    return static_cast<int32_t>(v);
}

// The sum is formed in unsigned arithmetic, which wraps exactly as the
// two's-complement signed sum of the bytes (each 0..255 or -1) would.
uint16_t read_short_le_file(FILE* fp)
{
    // Separate statements fix the order of the reads; within one expression the calls could run in
    // either order.
    const uint32_t b0 = static_cast<uint32_t>(fgetc(fp));
    const uint32_t b1 = static_cast<uint32_t>(fgetc(fp));
    // Adding differs from OR once bytes are missing: 0xFFFFFFFF + 0xFFFFFF00 keeps 0xFEFF, where
    // OR would give 0xFFFF.
    return static_cast<uint16_t>(b0 + (b1 << 8));
}

int32_t read_long_le_file(FILE* fp)
{
    const uint32_t b0 = static_cast<uint32_t>(fgetc(fp));
    const uint32_t b1 = static_cast<uint32_t>(fgetc(fp));
    const uint32_t b2 = static_cast<uint32_t>(fgetc(fp));
    const uint32_t b3 = static_cast<uint32_t>(fgetc(fp));
    return static_cast<int32_t>(b0 + (b1 << 8) + (b2 << 16) + (b3 << 24));
}

void write_short_le_buf(unsigned char* buff, int32_t x)
{
    // A negative x is stored as two's complement: -2 becomes FE FF.
    buff[0] = static_cast<unsigned char>(x & 0xFF);
    buff[1] = static_cast<unsigned char>((x >> 8) & 0xFF);
}

void write_short_be_buf(unsigned char* buff, int32_t x)
{
    buff[0] = static_cast<unsigned char>((x >> 8) & 0xFF);
    buff[1] = static_cast<unsigned char>(x & 0xFF);
}

void write_long_le_buf(unsigned char* buff, uint32_t x)
{
    buff[0] = static_cast<unsigned char>(x & 0xFF);
    buff[1] = static_cast<unsigned char>((x >> 8) & 0xFF);
    buff[2] = static_cast<unsigned char>((x >> 16) & 0xFF);
    buff[3] = static_cast<unsigned char>(x >> 24);
}

void write_long_be_buf(unsigned char* buff, uint32_t x)
{
    buff[0] = static_cast<unsigned char>(x >> 24);
    buff[1] = static_cast<unsigned char>((x >> 16) & 0xFF);
    buff[2] = static_cast<unsigned char>((x >> 8) & 0xFF);
    buff[3] = static_cast<unsigned char>(x & 0xFF);
}

void write_short_le_file(FILE* fp, int32_t x)
{
    fputc(x & 0xFF, fp);
    fputc((x >> 8) & 0xFF, fp);
}

void write_long_le_file(FILE* fp, uint32_t x)
{
    fputc(static_cast<int>(x & 0xFF), fp);
    fputc(static_cast<int>((x >> 8) & 0xFF), fp);
    fputc(static_cast<int>((x >> 16) & 0xFF), fp);
    fputc(static_cast<int>(x >> 24), fp);
}
