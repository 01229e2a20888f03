// JTY/TAB pairs: a TAB index of 16-byte entries with no leading entry
// (offset, 32-bit little-endian; width and height, one byte each; 10 bytes
// unused) and a JTY file laid out and encoded as an 8bpp DAT file.
#ifndef PIXDUMPJ_PIXDUMPJ_H
#define PIXDUMPJ_PIXDUMPJ_H

#include <cstdint>

#include "picpair8/picpair8.h"

// The entries and the loaded index have the layout of a TAB/DAT pair's; the
// pair formats differ only in what the one index reader is told.
using JTYTAB_ITEM = TABFILE_ITEM;  // offset: start of the picture in the JTY file
using JTYTABFILE = TABFILE;        // count: file length / 16, never negative; items from the file's first entry

// Loads and decodes a JTY/TAB pair, printing stages and reports when verbose.
//   0 list filled   11 TAB cannot be opened   19 TAB failed otherwise
//   21 JTY cannot be opened   29 JTY failed otherwise (list untouched)
int create_images_jtytab_idx(IMAGELIST* images, const char* jtyfname, const char* tabfname, int verbose);

// LoadResult codes:
//   0 loaded   1 cannot open (record untouched)
//   2 cannot allocate (count, filelength set), or a length beyond 32 bits
//   3 an entry was read short
int read_jtytabfile_data(JTYTABFILE* jtabf, const char* srcfname);
void free_jtytabfile_data(JTYTABFILE* jtabf);

// Decodes every entry into the list, adding consumed sizes to *readcount.
// Returns the number of pictures with errors, or 1 when the item array
// cannot be allocated (list left empty).
int read_jtytab_images(IMAGELIST* images, uint32_t* readcount, const JTYTABFILE* jtabf, const DATFILE* jtyf,
                       int verbose);

#endif
