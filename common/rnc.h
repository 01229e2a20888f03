// Detection of RNC-compressed data: the bytes "RNC" and a method byte.
#ifndef COMMON_RNC_H
#define COMMON_RNC_H

#include <cstdio>
#include <cstdint>

// 0 unless buff starts with "RNC"; else the method byte buff[3], with a
// method byte of 0 given as 255, so the result is non-zero on a match.
int32_t rnc_compressed_buf(const unsigned char* buff);

// rnc_compressed_buf of the four bytes at the stream's position; 0 when
// fewer than four remain. The position is restored, end-of-file cleared.
int32_t rnc_compressed_file(FILE* fp);

#endif
