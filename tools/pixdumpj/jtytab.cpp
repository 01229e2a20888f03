#include <new>

#include "common/byteorder.h"
#include "common/files.h"
#include "common/stdio_file.h"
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
    unsigned char entry[kEntrySize];
    for (JTYTAB_ITEM& item : jtabf->items) {
        if (fread(entry, 1, kEntrySize, file.get()) < kEntrySize)
            return 3;
        // Bytes 6 to 15 are not used.
        item.offset = static_cast<uint32_t>(read_long_le_buf(entry));
        item.width = entry[4];
        item.height = entry[5];
    }
    return 0;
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
