#include <algorithm>
#include <new>

#include "common/byteorder.h"
#include "common/files.h"
#include "common/stdio_file.h"
#include "picpair8/picpair8.h"

int read_datfile_data(DATFILE* datf, const char* srcfname)
{
    StdioFile file = open_input_file(srcfname);
    if (!file)
        return 1;
    // An empty file reads its word as 65279 (two missing bytes), so it declares 65278 pictures.
    datf->count = static_cast<int32_t>(read_short_le_file(file.get())) - 1;
    datf->filelength = static_cast<uint32_t>(file_length_opened(file.get()));
    datf->data.clear();
    try {
        datf->data.resize(datf->filelength);
    } catch (const std::bad_alloc&) {
        datf->data = ByteBuffer();
        return 2;
    }
    // The buffer is not cleared first: the read fills it, and what a short
    // read leaves is cleared after it.
    fseek(file.get(), 0, SEEK_SET);
    const size_t got = fread(datf->data.data(), 1, datf->filelength, file.get());
    if (got < datf->filelength) {
        std::fill(datf->data.begin() + long(got), datf->data.end(), 0);
        return 3;
    }
    return 0;
}

void free_datfile_data(DATFILE* datf)
{
    *datf = DATFILE{};
}
