// The 4bpp pairs as pixdump opens and walks them: both files read whole,
// each under 2 GiB, as the walk holds lengths and offsets.
#include <cstddef>
#include <utility>

#include "tools/modern/messages.h"
#include "tools/pixdump/pair/kind_modules.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump4/decode4.h"
#include "tools/pixdump4/encode4.h"
#include "tools/pixdump4/walk4.h"

namespace pixdump::kinds {

namespace {

void report_not(const std::string& path, const char* what)
{
    modern::report(kProgram, path, what);
}

// read_input within the walk's limit, said as the file being no 4bpp one.
//   0 read; 1 not (reported)
int read_4bpp_input(const std::string& path, ByteBuffer* bytes, int* rnc_method)
{
    const int read = read_input(path, bytes, size_t(INT32_MAX), rnc_method);
    if (read == 2)
        modern::report(kProgram, path, "not a 4bpp pair's file: 2 GiB or more");
    return read == 0 ? 0 : 1;
}

// The walk holds lengths and offsets as signed 32-bit values.
bool walk_length(const std::string& path, const ByteBuffer& bytes)
{
    if (bytes.size() <= size_t(INT32_MAX))
        return true;
    report_not(path, "not a 4bpp pair's file: 2 GiB or more");
    return false;
}

// A 4bpp TAB holds a leading entry; each is a signed 32-bit offset, a width
// and a height.
const unsigned char* tab_entry(const OpenedPair& pair, uint32_t number)
{
    return pair.tab_bytes.data() + 6 + 6 * size_t(number);
}

}  // namespace

int open_4bpp(OpenedPair* pair, ByteBuffer* pixels)
{
    ByteBuffer read;
    if (pixels == nullptr) {
        if (read_4bpp_input(pair->files.pixel, &read, &pair->pixel_rnc) != 0)
            return 1;
        pixels = &read;
    }
    if (!walk_length(pair->files.pixel, *pixels))
        return 1;
    pair->dat_bytes = std::move(*pixels);
    if (read_4bpp_input(pair->files.tab, &pair->tab_bytes, &pair->tab_rnc) != 0 ||
        !walk_length(pair->files.tab, pair->tab_bytes))
        return 1;
    if (pair->tab_bytes.size() < 6) {
        report_not(pair->files.tab, "not a TAB file: shorter than its leading entry");
        return 1;
    }
    pair->count = uint32_t(pair->tab_bytes.size() / 6 - 1);
    return 0;
}

EntriesResult walk_4bpp(OpenedPair* pair, EntrySink& sink)
{
    uint32_t total = 0;
    const int end = walk_tab_4bpp_in_memory(pair->tab_bytes.data(), pair->tab_bytes.size(), pair->dat_bytes.data(),
                                            int32_t(pair->dat_bytes.size()), sink, &total, 0);
    return end == WALK4_NO_MEMORY ? EntriesResult::NoMemory : EntriesResult::Done;
}

uint32_t entry_offset_4bpp(const OpenedPair& pair, uint32_t number)
{
    const unsigned char* entry = tab_entry(pair, number);
    return uint32_t(entry[0] | entry[1] << 8 | entry[2] << 16) | uint32_t(entry[3]) << 24;
}

const ByteBuffer& pixel_bytes_4bpp(const OpenedPair& pair)
{
    return pair.dat_bytes;
}

const unsigned char* decode_indices_4bpp(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                         IMAGEITEM* image)
{
    const uint64_t at = 6 + 6 * uint64_t(number);
    if (at + 6 > pair->tab_bytes.size())
        return nullptr;
    const unsigned char* tab = tab_entry(*pair, number);
    const int32_t offset = int32_t(entry_offset_4bpp(*pair, number));
    if (offset < 0 || uint64_t(offset) >= pair->dat_bytes.size() || (uint32_t(tab[4]) + 7) / 8 * 8 != width ||
        tab[5] != height)
        return nullptr;
    image->data.resize(size_t(width) * height);
    decode4_rows_in_memory(image->data.data(), ptrdiff_t(width), pair->dat_bytes.data(), pair->dat_bytes.size(), offset,
                           int32_t(width), int32_t(height), 255);
    return image->data.data();
}

pixfmt::EncodeResult encode_4bpp(const pixfmt::Picture& picture, pixfmt::Bytes* out)
{
    return pixfmt::append_4bpp(picture, false, out);
}

}  // namespace pixdump::kinds
