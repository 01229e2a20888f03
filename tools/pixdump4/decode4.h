// 4bpp planar pictures: rows of 5-byte chunks, each 8 pixels wide. Byte 0 is
// the transparency mask (a set bit is transparent), bytes 1 to 4 are the
// bit-planes of colour index bits 0 to 3; the most significant bit of every
// byte is the leftmost pixel.
#ifndef PIXDUMP4_DECODE4_H
#define PIXDUMP4_DECODE4_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Decodes the picture at `off` of the DAT stream into `buffer` (width x
// height bytes, top row first). Opaque pixels are written, transparent ones
// keep what the caller stored. Bytes beyond the end of the file count as 0.
// Returns the number of bytes really read. A width that is no multiple of 8
// reads its last chunk whole and writes only the pixels inside the width.
int32_t read_dat_image_4bpp_chunk5(unsigned char* buffer, FILE* fp, int32_t off, int32_t width, int32_t height);

// The same into rows of the caller's layout: row r (0 the top) at top + r x
// stride, as a file image being built keeps them. With `transparent` 0 to
// 255, transparent pixels are written as that value, so that the rows need
// no filling first; with -1 they keep what the caller stored.
int32_t read_dat_image_4bpp_rows(unsigned char* top, ptrdiff_t stride, FILE* fp, int32_t off, int32_t width,
                                 int32_t height, int transparent);

// read_dat_image_4bpp_rows over a DAT file held in memory, `size` bytes at
// `data`: the bytes from `off` (0 or more) on, those past the end counting
// as 0 and not in the returned count, exactly as the stream is read.
int32_t decode4_rows_in_memory(unsigned char* top, ptrdiff_t stride, const unsigned char* data, size_t size,
                               int32_t off, int32_t width, int32_t height, int transparent);

#endif
