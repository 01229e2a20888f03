// Windows BMP output: 8 bits per pixel with a 256-entry colour table, and
// 24 bits per pixel. Pixel buffers are top row first; BMP rows are stored
// bottom-up, each padded with zero bytes to a multiple of 4.
#ifndef COMMON_BMP_H
#define COMMON_BMP_H

#include <array>
#include <cstdint>

#include "common/byte_buffer.h"
#include "common/picture_sink.h"

// Result codes of the BMP builders and savers.
enum BmpResult : int {
    BMP_OK = 0,
    BMP_CANNOT_CREATE = 1,  // the file could not be created; nothing was written
    BMP_CANNOT_WRITE = 2,   // a write or the close failed; the partial file was removed
    BMP_BAD_SIZE = 3,       // a size below 0, or a file of 4 GiB or more; nothing created
    BMP_NO_MEMORY = 4,      // the file image could not be allocated; nothing created
};

// Where a file is built before it is written at once. Kept across the files
// of a run, it is neither cleared nor reallocated for each, and the colour
// table is made again only when the palette or its arguments change.
struct BMP_BUFFER {
    ByteBuffer image;  // the last file built, whole
    bool has_table = false;
    std::array<unsigned char, 768> table_palette{};  // the palette the table was made from
    int table_args[4] = {0, 0, 0, 0};                // red, green, blue, mult
    std::array<unsigned char, 1024> table{};
};

// Build the whole file in buffer.image.
//   BMP_OK, BMP_BAD_SIZE when the sizes cannot make a BMP file, BMP_NO_MEMORY
int build_bmp_idx(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* pal,
                  const unsigned char* data, int red, int green, int blue, int mult);
int build_bmp_24b(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* data);

// Builds all of an 8-bit file but its pixel rows, and says where they go:
// the caller writes every row's indices and padding into *rows, then saves
// the file with save_built_bmp. The results of build_bmp_idx.
int begin_bmp_idx(BMP_BUFFER& buffer, int32_t width, int32_t height, const unsigned char* pal, int red, int green,
                  int blue, int mult, PICTURE_RASTER* rows);
// Saves the file last built in buffer; the results of save_bmp_idx.
int save_built_bmp(const BMP_BUFFER& buffer, const char* fname);

// Build and save; return a BmpResult and print nothing.
int save_bmp_idx(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                 const unsigned char* data, int red, int green, int blue, int mult);
int save_bmp_24b(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height, const unsigned char* data);

// The programs' writers. When the file cannot be created they print
// "\nCan't open file %s. Aborting.\n"; when it cannot be written whole they
// remove it and print "\nCan't write file %s. Aborting.\n". Either way the
// program ends with exit status 1; files written before stay.
// The writers' message for a failed result: "\nCan't open file %s. Aborting.\n"
// for BMP_CANNOT_CREATE, "\nCan't write file %s. Aborting.\n" for any other.
void print_bmp_failure(const char* fname, int result);

void write_bmp_idx(const char* fname, int32_t width, int32_t height, const unsigned char* pal,
                   const unsigned char* data, int red, int green, int blue, int mult);
void write_bmp_24b(const char* fname, int32_t width, int32_t height, const unsigned char* data);

// write_bmp_idx through a buffer kept by the caller across many files.
void write_bmp_idx_buffered(BMP_BUFFER& buffer, const char* fname, int32_t width, int32_t height,
                            const unsigned char* pal, const unsigned char* data, int red, int green, int blue,
                            int mult);

#endif
