// Reading the fixed-size entries of a picture index: the picture's offset
// (32-bit little-endian), its width and its height (one byte each), then
// bytes that the readers do not use.
#ifndef PICPAIR8_INDEX_ENTRIES_H
#define PICPAIR8_INDEX_ENTRIES_H

#include <cstddef>
#include <cstdio>
#include <vector>

#include "common/byteorder.h"

// Fills every item from the next entries of `entry_size` bytes (6 to 16).
//   0 all read   3 an entry was read short; the items before it are filled
template <class Item>
int read_index_entries(FILE* fp, std::vector<Item>& items, size_t entry_size)
{
    unsigned char entry[16];
    for (Item& item : items) {
        if (fread(entry, 1, entry_size, fp) < entry_size)
            return 3;
        item.offset = static_cast<uint32_t>(read_long_le_buf(entry));
        item.width = entry[4];
        item.height = entry[5];
    }
    return 0;
}

#endif
