// 8bpp TAB/DAT picture pairs: the TAB index (6-byte entries after a leading
// entry that is ignored), the DAT file (a 16-bit word W, W - 1 pictures
// declared, then run-length encoded pictures), the decoder and the image list.
//
// The 8bpp encoding, a stream of signed control bytes drawing rows from the top:
//   0x00        end of row
//   0x01..0x7F  n palette indices follow, drawn at the next columns
//   0x80..0xFF  skip 256 - byte columns, left transparent
#ifndef PICPAIR8_PICPAIR8_H
#define PICPAIR8_PICPAIR8_H

#include <cstdint>
#include <vector>

#include "common/byte_buffer.h"
#include "common/load_stage.h"

struct TABFILE_ITEM {
    uint32_t offset = 0;  // start of the picture in the DAT file
    uint32_t width = 0;   // one byte in the file
    uint32_t height = 0;  // one byte in the file
};

struct TABFILE {
    int32_t count = 0;  // file length / 6 - 1; -1 for a file of under 6 bytes
    uint32_t filelength = 0;
    std::vector<TABFILE_ITEM> items;  // from the file's second entry on
};

struct DATFILE {
    int32_t count = 0;  // first word - 1; -1 (word 0) marks 4bpp content
    uint32_t filelength = 0;
    ByteBuffer data;  // the whole file, header word included
};

struct IMAGEITEM {
    uint32_t width = 0;
    uint32_t height = 0;
    ByteBuffer data;   // palette indices, top row first; 0 where nothing was drawn
    ByteBuffer alpha;  // 0 where a pixel was drawn, 255 where transparent
};

struct IMAGELIST {
    uint32_t count = 0;
    std::vector<IMAGEITEM> items;  // item k is TAB entry k; a skipped one is 0 x 0 without buffers
};

// Result bits of read_dat_image_idx.
enum : int {
    DECODE_LEAK = 2,       // a run met or passed the right edge, or ran out of rows
    DECODE_TRUNCATED = 4,  // a control or pixel byte lay at or past the end of the data
    DECODE_NO_MEMORY = 8,  // alone: the buffers were not obtained, nothing decoded
};

// Loads and decodes a pair, printing the stages, reports and statistics when
// verbose is non-zero.
//   0 list filled   11 TAB cannot be opened   19 TAB failed otherwise
//   21 DAT cannot be opened   29 DAT failed otherwise (list untouched)
int create_images_dattab_idx(IMAGELIST* images, const char* datfname, const char* tabfname, int verbose);

// The loaders return LoadResult codes (common/load_stage.h).
//   0 loaded   1 cannot open (record untouched)
//   2 cannot allocate, or a file of fewer than 6 bytes (count, filelength set),
//     or a length beyond 32 bits (count and filelength 0)
//   3 an entry was read short (the entries before it are loaded)
int read_tabfile_data(TABFILE* tabf, const char* srcfname);
void free_tabfile_data(TABFILE* tabf);

//   0 loaded   1 cannot open (record untouched)
//   2 cannot allocate (count, filelength set), or a length beyond 32 bits
//     (count set, filelength 0)
//   3 fewer bytes read than the length (the rest of data is 0)
int read_datfile_data(DATFILE* datf, const char* srcfname);
void free_datfile_data(DATFILE* datf);

// The record from a pixel file's bytes held in memory (an unpacked file),
// which it takes over; the count as read_datfile_data reads it.
//   0 made   2 more than 32 bits of bytes (record empty)
int make_datfile(DATFILE* datf, ByteBuffer&& bytes);

// Decodes every TAB entry into the list, adding consumed sizes to *readcount.
// Returns the number of pictures that decoded with an error or could not
// get their buffers, or 1 when the item array cannot be allocated (list
// left empty).
int read_dattab_images(IMAGELIST* images, uint32_t* readcount, const TABFILE* tabf, const DATFILE* datf, int verbose);
void free_dattab_images(IMAGELIST* images);

// Decodes the picture at `off`. Returns 0 for a clean picture, a combination
// of DECODE_LEAK and DECODE_TRUNCATED for a damaged one (all that could be
// decoded is kept), or DECODE_NO_MEMORY alone with *readedsize 0 and the
// item without buffers (its width and height set) when width x height bytes
// cannot be had, however large the product.
int read_dat_image_idx(IMAGEITEM* image, uint32_t* readedsize, const DATFILE* datf, uint32_t off, uint32_t width,
                       uint32_t height);

#endif
