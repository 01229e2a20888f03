#include <algorithm>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/files.h"
#include "common/stdio_file.h"
#include "picpair8/picpair8.h"

int read_datfile_data(DATFILE* datf, const char* srcfname)
{
    StdioFile file = open_input_file(srcfname);
    if (!file)
        return LOAD_CANNOT_OPEN;
    // An empty file reads its word as 65279 (two missing bytes), so it declares 65278 pictures.
    datf->count = static_cast<int32_t>(read_short_le_file(file.get())) - 1;
    datf->filelength = 0;
    datf->data.clear();
    // Offsets into the file are 32-bit: a longer file is not a pixel file.
    const int64_t length = file_length_opened64(file.get());
    if (length < 0 || length > int64_t(UINT32_MAX))
        return LOAD_CANNOT_HOLD;
    datf->filelength = uint32_t(length);
    if (!resize_checked(datf->data, datf->filelength))
        return LOAD_CANNOT_HOLD;
    // The buffer is not cleared first: the read fills it, and what a short
    // read leaves is cleared after it.
    fseek(file.get(), 0, SEEK_SET);
    const size_t got = fread(datf->data.data(), 1, datf->filelength, file.get());
    if (got < datf->filelength) {
        std::fill(datf->data.begin() + long(got), datf->data.end(), 0);
        return LOAD_READ_SHORT;
    }
    return LOAD_OK;
}

void free_datfile_data(DATFILE* datf)
{
    *datf = DATFILE{};
}
