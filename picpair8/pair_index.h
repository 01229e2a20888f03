// The one reader of both kinds of 8bpp index file. An index file is a row of
// fixed-size entries, each the picture's offset in the pixel file (32-bit
// little-endian), its width and its height (one byte each), then bytes no
// reader uses; some entries lead before picture 0 and are ignored, and an
// incomplete entry at the end is ignored too.
#ifndef PICPAIR8_PAIR_INDEX_H
#define PICPAIR8_PAIR_INDEX_H

#include <cstdint>
#include <vector>

#include "picpair8/pair_format.h"
#include "picpair8/picpair8.h"

// A loaded index, 6 bytes a picture whatever the entry size: the offset,
// width and height as the file stores them.
struct PAIR_INDEX {
    int32_t count = 0;  // file length / entry size - leading entries; below 0 when too short for them
    uint32_t filelength = 0;
    std::vector<unsigned char> entries;  // 6 x count bytes, from picture 0 on
};

constexpr uint32_t kPackedEntrySize = 6;

// Loads `fname` as an index of `format` (LoadResult codes):
//   0 loaded
//   1 cannot open (record untouched)
//   2 the length does not fit 32 bits (count and filelength 0), the file is
//     shorter than its leading entries (count below 0), or memory cannot be
//     had (count and filelength set, no entries)
//   3 an entry was read short (the entries before it are loaded, the rest 0)
int read_pair_index(PAIR_INDEX* index, const char* fname, const PAIR_FORMAT& format);

// The same from a file's `size` bytes held in memory (an unpacked file):
//   0 loaded
//   2 more than 32 bits of bytes (count and filelength 0), shorter than the
//     leading entries (count below 0), or memory cannot be had (count and
//     filelength set, no entries)
int parse_pair_index(PAIR_INDEX* index, const unsigned char* data, size_t size, const PAIR_FORMAT& format);

// Entry `picnum` (below count) of a loaded index.
inline TABFILE_ITEM pair_index_entry(const PAIR_INDEX& index, uint32_t picnum)
{
    const unsigned char* p = &index.entries[size_t(picnum) * kPackedEntrySize];
    TABFILE_ITEM item;
    item.offset = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    item.width = p[4];
    item.height = p[5];
    return item;
}

// Whether the file's length holds a whole number of entries.
inline bool pair_index_complete(const PAIR_INDEX& index, const PAIR_FORMAT& format)
{
    const int64_t entries = int64_t(index.count) + format.leading_entries;
    return uint64_t(entries) * format.entry_size == index.filelength;
}

// Loads `fname` into the record of the library's list API, the entries as
// TABFILE_ITEMs; the results of read_pair_index, with the record untouched
// for 1 and without items for 2.
int read_index_items(TABFILE* tabf, const char* fname, const PAIR_FORMAT& format);

#endif
