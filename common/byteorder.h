// Little- and big-endian 16- and 32-bit integers in byte buffers and streams.
#ifndef COMMON_BYTEORDER_H
#define COMMON_BYTEORDER_H

#include <cstdint>
#include <cstdio>

// Buffer readers read exactly the bytes they name; the caller guarantees them.
uint16_t read_short_le_buf(const unsigned char* buff);
int32_t read_long_le_buf(const unsigned char* buff);
int32_t read_long_be_buf(const unsigned char* buff);

// Stream readers take each byte with fgetc and make no end-of-stream test:
// a missing byte counts as -1 in the sum, so a 32-bit read that runs out is
// negative (-16843009 with no bytes left) and an empty 16-bit read is 65279.
uint16_t read_short_le_file(FILE* fp);
int32_t read_long_le_file(FILE* fp);

// The 16-bit writers keep only the low 16 bits of x.
void write_short_le_buf(unsigned char* buff, int32_t x);
void write_short_be_buf(unsigned char* buff, int32_t x);
void write_long_le_buf(unsigned char* buff, uint32_t x);
void write_long_be_buf(unsigned char* buff, uint32_t x);
void write_short_le_file(FILE* fp, int32_t x);
void write_long_le_file(FILE* fp, uint32_t x);

#endif
