#include <new>

#include "common/files.h"
#include "common/stdio_file.h"
#include "picpair8/index_entries.h"
#include "picpair8/picpair8.h"

namespace {
constexpr size_t kEntrySize = 6;
}

int read_tabfile_data(TABFILE* tabf, const char* srcfname)
{
    StdioFile file = open_input_file(srcfname);
    if (!file)
        return 1;
    tabf->filelength = static_cast<uint32_t>(file_length_opened(file.get()));
    tabf->count = static_cast<int32_t>(tabf->filelength / kEntrySize) - 1;
    tabf->items.clear();
    // A file too short for the leading entry fails as an allocation would.
    if (tabf->count < 0)
        return 2;
    try {
        tabf->items.resize(static_cast<size_t>(tabf->count));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    // The first entry is read and ignored.
    unsigned char tabitm[kEntrySize];
    if (fread(tabitm, 1, kEntrySize, file.get()) < kEntrySize)
        return 3;
    return read_index_entries(file.get(), tabf->items, kEntrySize);
}

void free_tabfile_data(TABFILE* tabf)
{
    *tabf = TABFILE{};
}
