// Windows BMP output: 8 bits per pixel with a 256-entry colour table, and
// 24 bits per pixel. Pixel buffers are top row first; BMP rows are stored
// bottom-up, each padded with zero bytes to a multiple of 4.
#ifndef COMMON_BMP_H
#define COMMON_BMP_H

#include <cstdint>
#include <vector>

// Result codes of the BMP savers.
enum BmpResult : int {
    BMP_OK = 0,
    BMP_CANNOT_CREATE = 1,  // the file could not be created; nothing was written
    BMP_CANNOT_WRITE = 2,   // a write or the close failed; the partial file was removed
    BMP_BAD_SIZE = 3,       // a size below 0, or a file of 4 GiB or more; nothing created
};

// Whole file images, built in memory so that each file is written at once.
//   0  `out` holds the file;  BMP_BAD_SIZE  the sizes cannot make a BMP file
int build_bmp_idx(std::vector<unsigned char>& out, int32_t width, int32_t height, const unsigned char* pal,
                  const unsigned char* data, int red, int green, int blue, int mult);
int build_bmp_24b(std::vector<unsigned char>& out, int32_t width, int32_t height, const unsigned char* data);

// Builds and saves; returns a BmpResult and prints nothing.
int save_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                 const unsigned char* data, int red, int green, int blue, int mult);
int save_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data);

// The programs' writers. When the file cannot be created they print
// "\nCan't open file %s. Aborting.\n"; when it cannot be written whole they
// remove it and print "\nCan't write file %s. Aborting.\n". Either way the
// program ends with exit status 1; files written before stay.
void write_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                   const unsigned char* data, int red, int green, int blue, int mult);
void write_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data);

#endif
