// PAL palette files: nColors entries of red, green, blue, 6-bit components.
#ifndef COMMON_PALETTE_H
#define COMMON_PALETTE_H

#include <cstdint>

// Reads the first nColors x 3 bytes of fname into palette (LoadResult codes):
//   0  LOAD_OK             all of them read
//   1  LOAD_CANNOT_OPEN    the file cannot be opened; palette untouched
//   2  LOAD_PALETTE_SHORT  the file is shorter; what was read stands at the start of palette
int32_t read_palette_rgb(unsigned char* palette, const char* fname, uint32_t nColors);

#endif
