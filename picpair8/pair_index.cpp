#include "picpair8/pair_index.h"

#include <algorithm>
#include <cstring>

#include "common/byte_buffer.h"
#include "common/checked_size.h"
#include "common/files.h"
#include "common/stdio_file.h"

namespace {

// Entries are read this many at a time.
constexpr uint32_t kEntriesPerRead = 4096;

// Empties the index and sizes it for a file of `length` bytes (-1: not to
// be had). False when it is no index: the entries' offsets are 32-bit, so a
// longer file is not one (count and filelength 0); one too short for its
// leading entries fails as an allocation would (count below 0); or memory
// cannot be had.
bool size_index(PAIR_INDEX* index, int64_t length, const PAIR_FORMAT& format)
{
    *index = PAIR_INDEX{};
    if (length < 0 || length > int64_t(UINT32_MAX))
        return false;
    index->filelength = uint32_t(length);
    index->count = int32_t(index->filelength / format.entry_size) - int32_t(format.leading_entries);
    return index->count >= 0 && resize_checked(index->entries, uint64_t(index->count) * kPackedEntrySize);
}

}  // namespace

int read_pair_index(PAIR_INDEX* index, const char* fname, const PAIR_FORMAT& format)
{
    StdioFile file = open_regular_input(fname);
    if (!file)
        return LOAD_CANNOT_OPEN;
    if (!size_index(index, file_length_opened64(file.get()), format))
        return LOAD_CANNOT_HOLD;
    // Not cleared: only the entries a read delivers are taken from it.
    ByteBuffer block;
    if (!resize_checked(block, uint64_t(kEntriesPerRead) * format.entry_size))
        return LOAD_CANNOT_HOLD;
    for (uint32_t k = 0; k < format.leading_entries; ++k)
        if (fread(block.data(), 1, format.entry_size, file.get()) < format.entry_size)
            return LOAD_READ_SHORT;
    const uint32_t count = uint32_t(index->count);
    for (uint32_t first = 0; first < count; first += kEntriesPerRead) {
        const uint32_t n = std::min(kEntriesPerRead, count - first);
        const size_t got = fread(block.data(), 1, size_t(n) * format.entry_size, file.get());
        const uint32_t whole = uint32_t(got / format.entry_size);
        for (uint32_t i = 0; i < whole; ++i)
            memcpy(&index->entries[size_t(first + i) * kPackedEntrySize], &block[size_t(i) * format.entry_size],
                   kPackedEntrySize);
        if (whole < n)
            return LOAD_READ_SHORT;
    }
    return LOAD_OK;
}

int parse_pair_index(PAIR_INDEX* index, const unsigned char* data, size_t size, const PAIR_FORMAT& format)
{
    if (!size_index(index, uint64_t{size} > UINT32_MAX ? -1 : int64_t(size), format))
        return LOAD_CANNOT_HOLD;
    const unsigned char* entry = data + size_t(format.leading_entries) * format.entry_size;
    for (uint32_t k = 0; k < uint32_t(index->count); ++k, entry += format.entry_size)
        memcpy(&index->entries[size_t(k) * kPackedEntrySize], entry, kPackedEntrySize);
    return LOAD_OK;
}

int read_index_items(TABFILE* tabf, const char* fname, const PAIR_FORMAT& format)
{
    PAIR_INDEX index;
    const int result = read_pair_index(&index, fname, format);
    if (result == LOAD_CANNOT_OPEN)
        return result;
    tabf->count = index.count;
    tabf->filelength = index.filelength;
    tabf->items.clear();
    if (result == LOAD_CANNOT_HOLD)
        return result;
    if (!resize_checked(tabf->items, uint32_t(index.count)))
        return LOAD_CANNOT_HOLD;
    for (uint32_t k = 0; k < uint32_t(index.count); ++k)
        tabf->items[k] = pair_index_entry(index, k);
    return result;
}
