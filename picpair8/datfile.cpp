#include <algorithm>
#include <utility>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/files.h"
#include "common/stdio_file.h"
#include "picpair8/picpair8.h"

int read_datfile_data(DATFILE* datf, const char* srcfname)
{
    StdioFile file = open_regular_input(srcfname);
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

int make_datfile(DATFILE* datf, ByteBuffer&& bytes)
{
    *datf = DATFILE{};
    if (uint64_t{bytes.size()} > UINT32_MAX)
        return LOAD_CANNOT_HOLD;
    // A byte missing at the end counts as -1, as the stream reader counts it.
    const int lo = bytes.size() > 0 ? bytes[0] : -1;
    const int hi = bytes.size() > 1 ? bytes[1] : -1;
    datf->count = static_cast<int32_t>(static_cast<uint16_t>(lo + 256 * hi)) - 1;
    datf->filelength = uint32_t(bytes.size());
    datf->data = std::move(bytes);
    return LOAD_OK;
}

void free_datfile_data(DATFILE* datf)
{
    *datf = DATFILE{};
}
