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

// A 4bpp TAB: one leading entry, then one a picture, each a signed 32-bit
// offset, a width and a height.
constexpr size_t kEntrySize = 6;

int32_t offset_at(const unsigned char* entry)
{
    return int32_t(uint32_t(entry[0] | entry[1] << 8 | entry[2] << 16) | uint32_t(entry[3]) << 24);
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
    if (pair->tab_bytes.size() < kEntrySize) {
        report_not(pair->files.tab, "not a TAB file: shorter than its leading entry");
        return 1;
    }
    pair->count = uint32_t(pair->tab_bytes.size() / kEntrySize - 1);
    return 0;
}

EntriesResult walk_4bpp(OpenedPair* pair, EntrySink& sink)
{
    uint32_t total = 0;
    const int end = walk_tab_4bpp_in_memory(pair->tab_bytes.data(), pair->tab_bytes.size(), pair->dat_bytes.data(),
                                            int32_t(pair->dat_bytes.size()), sink, &total, 0);
    return end == WALK4_NO_MEMORY ? EntriesResult::NoMemory : EntriesResult::Done;
}

bool tab_entry_4bpp(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry)
{
    const uint64_t at = kEntrySize + kEntrySize * uint64_t(number);
    if (at + kEntrySize > size)
        return false;
    const unsigned char* bytes = tab + at;
    *entry = TabEntry{offset_at(bytes), bytes[4], bytes[5]};
    return true;
}

size_t tab_read_end_4bpp(const OpenedPair& pair, bool* on_entry)
{
    // The walk's way through the TAB: an offset read short ends it with no
    // entry; a whole one that is negative or past the DAT file, or one
    // without its width and height, is the entry it ends on.
    const ByteBuffer& tab = pair.tab_bytes;
    *on_entry = false;
    size_t at = kEntrySize;
    while (at + 4 <= tab.size()) {
        const int32_t offset = offset_at(tab.data() + at);
        if (offset < 0 || uint64_t(offset) >= pair.dat_bytes.size() || at + kEntrySize > tab.size()) {
            *on_entry = true;
            return at + 4;
        }
        at += kEntrySize;
    }
    return at;
}

uint32_t entry_offset_4bpp(const OpenedPair& pair, uint32_t number)
{
    TabEntry entry;
    tab_entry_4bpp(pair.tab_bytes.data(), pair.tab_bytes.size(), number, &entry);
    return uint32_t(entry.offset);
}

const ByteBuffer& pixel_bytes_4bpp(const OpenedPair& pair)
{
    return pair.dat_bytes;
}

const unsigned char* decode_indices_4bpp(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                         IMAGEITEM* image)
{
    TabEntry entry;
    if (!tab_entry_4bpp(pair->tab_bytes.data(), pair->tab_bytes.size(), number, &entry) || entry.offset < 0 ||
        uint64_t(entry.offset) >= pair->dat_bytes.size() || (entry.width + 7) / 8 * 8 != width ||
        entry.height != height)
        return nullptr;
    const size_t pixels = size_t(width) * height;
    image->data.resize(pixels);
    image->alpha.resize(pixels);
    decode4_rows_in_memory(image->data.data(), ptrdiff_t(width), pair->dat_bytes.data(), pair->dat_bytes.size(),
                           int32_t(entry.offset), int32_t(width), int32_t(height), 255);
    // The fill, 255, is left where nothing is drawn: drawn pixels are 0 to 15.
    for (size_t i = 0; i < pixels; ++i)
        image->alpha[i] = image->data[i] == 255 ? 255 : 0;
    return image->data.data();
}

const unsigned char* original_bytes_4bpp(OpenedPair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                         const pixfmt::Picture& picture, IMAGEITEM* image, size_t* size)
{
    TabEntry entry;
    if (!tab_entry_4bpp(pair->tab_bytes.data(), pair->tab_bytes.size(), number, &entry))
        return nullptr;
    // A picture is 5 bytes for each 8 pixels of a row: a mask and 4 planes.
    const uint32_t raised = (entry.width + 7) / 8 * 8;
    const size_t length = size_t(raised / 8) * 5 * entry.height;
    if (entry.width != tab_width || entry.height != tab_height || raised != picture.width ||
        entry.height != picture.height || entry.offset < 0 || uint64_t(entry.offset) + length > pair->dat_bytes.size())
        return nullptr;
    if (decode_indices_4bpp(pair, number, raised, entry.height, image) == nullptr)
        return nullptr;
    if (!decodes_to(*image, picture))
        return nullptr;
    *size = length;
    return pair->dat_bytes.data() + entry.offset;
}

pixfmt::EncodeResult encode_4bpp(const pixfmt::Picture& picture, pixfmt::Bytes* out)
{
    return pixfmt::append_4bpp(picture, false, out);
}

}  // namespace pixdump::kinds
