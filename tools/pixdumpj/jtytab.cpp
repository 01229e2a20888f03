#include <new>

#include "common/files.h"
#include "common/stdio_file.h"
#include "picpair8/index_entries.h"
#include "picpair8/pair_driver.h"
#include "tools/pixdumpj/pixdumpj.h"

namespace {

constexpr size_t kEntrySize = 16;

const PAIR_FORMAT<JTYTABFILE> kJtyTabFormat = {
    read_jtytabfile_data,
    free_jtytabfile_data,
    kEntrySize,
    0,
    {"JTY", " Skipped - Picture offset out of JTY filesize.\n", " pictures"},
};

}  // namespace

int read_jtytabfile_data(JTYTABFILE* jtabf, const char* srcfname)
{
    StdioFile file = open_input_file(srcfname);
    if (!file)
        return 1;
    jtabf->filelength = static_cast<uint32_t>(file_length_opened(file.get()));
    jtabf->count = static_cast<int32_t>(jtabf->filelength / kEntrySize);
    jtabf->items.clear();
    try {
        jtabf->items.resize(static_cast<size_t>(jtabf->count));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    // No leading entry; bytes 6 to 15 of each entry are not used.
    return read_index_entries(file.get(), jtabf->items, kEntrySize);
}

void free_jtytabfile_data(JTYTABFILE* jtabf)
{
    *jtabf = JTYTABFILE{};
}

int read_jtytab_images(IMAGELIST* images, uint32_t* readcount, const JTYTABFILE* jtabf, const DATFILE* jtyf,
                       int verbose)
{
    return read_pair_images(images, readcount, jtabf->items, jtabf->count, jtyf, kJtyTabFormat.wording, verbose);
}

int create_images_jtytab_idx(IMAGELIST* images, const char* jtyfname, const char* tabfname, int verbose)
{
    return create_images_pair_idx(images, jtyfname, tabfname, verbose, kJtyTabFormat);
}
