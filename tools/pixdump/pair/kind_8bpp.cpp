// The pairs the 8bpp driver reads, a TAB/DAT or TAB/JTY pair, as pixdump
// opens and walks them: the index layout is the kind's record's.
#include <cerrno>
#include <utility>

#include "picpair8/decode8.h"
#include "picpair8/pair_driver.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/kind_modules.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace pixdump::kinds {

namespace {

// read_input within the 32-bit lengths of an 8bpp or JTY pair's files.
bool read_8bpp_input(const std::string& path, ByteBuffer* bytes, int* rnc_method)
{
    const int read = read_input(path, bytes, kLargestPairFile, rnc_method);
    if (read == 2)
        modern::report_system(kProgram, path, "cannot read", EFBIG);
    return read == 0;
}

// Entry `number` of a TAB of `format`, read as the 8bpp driver reads it:
// a 32-bit offset, a width and a height, the rest of the entry unused.
bool layout_entry(const PAIR_FORMAT& format, const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry)
{
    const uint64_t at = (uint64_t(format.leading_entries) + number) * format.entry_size;
    if (at + format.entry_size > size)
        return false;
    const unsigned char* bytes = tab + at;
    const uint32_t offset =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    *entry = TabEntry{offset, bytes[4], bytes[5]};
    return true;
}

}  // namespace

bool tab_entry_8bpp(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry)
{
    return layout_entry(kDatPair, tab, size, number, entry);
}

bool tab_entry_jty(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry)
{
    return layout_entry(kJtyPair, tab, size, number, entry);
}

size_t tab_read_end_8bpp(const OpenedPair& pair, bool* on_entry)
{
    // The driver reads whole entries and leaves an incomplete one at the end.
    *on_entry = false;
    const size_t size = pair.tab_bytes.size();
    return size - size % pair_kind(pair.kind).index_layout->entry_size;
}

int open_8bpp(OpenedPair* pair, ByteBuffer* pixels)
{
    const PAIR_FORMAT& format = *pair_kind(pair->kind).index_layout;
    {
        // Kept: pixdump.json records what the entries hold beside the pictures.
        ByteBuffer& tab = pair->tab_bytes;
        if (!read_8bpp_input(pair->files.tab, &tab, &pair->tab_rnc))
            return 1;
        if (parse_pair_index(&pair->index, tab.data(), tab.size(), format) != LOAD_OK) {
            if (pair->index.count < 0)
                modern::report(kProgram, pair->files.tab, "not a TAB file: shorter than its leading entry");
            else
                modern::report_system(kProgram, pair->files.tab, "cannot read",
                                      pair->index.filelength == 0 && !tab.empty() ? EFBIG : ENOMEM);
            return 1;
        }
    }
    pair->count = uint32_t(pair->index.count);
    ByteBuffer bytes;
    if (pixels != nullptr)
        bytes = std::move(*pixels);
    else if (!read_8bpp_input(pair->files.pixel, &bytes, &pair->pixel_rnc))
        return 1;
    if (make_datfile(&pair->dat, std::move(bytes)) != LOAD_OK) {
        modern::report_system(kProgram, pair->files.pixel, "cannot read", EFBIG);
        return 1;
    }
    return 0;
}

EntriesResult walk_8bpp(OpenedPair* pair, EntrySink& sink)
{
    const PAIR_FORMAT& format = *pair_kind(pair->kind).index_layout;
    PAIR_SUMMARY summary;
    PAIR_PASS pass;
    if (start_pair_pass(&pass, format, &pair->dat, pair->index.filelength, pair->count, 0, sink, &summary)) {
        for (uint32_t picnum = 0; picnum < pair->count; ++picnum)
            pass_pair_picture(&pass, picnum, pair_index_entry(pair->index, picnum));
        finish_pair_pass(&pass);
    }
    return EntriesResult::Done;
}

uint32_t entry_offset_8bpp(const OpenedPair& pair, uint32_t number)
{
    return pair_index_entry(pair.index, number).offset;
}

const ByteBuffer& pixel_bytes_8bpp(const OpenedPair& pair)
{
    return pair.dat.data;
}

const unsigned char* decode_indices_8bpp(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                         IMAGEITEM* image)
{
    const TABFILE_ITEM entry = pair_index_entry(pair->index, number);
    if (entry.width != width || entry.height != height || entry.offset >= pair->dat.filelength)
        return nullptr;
    uint32_t consumed = 0;
    // The decoder's alpha is 255 under the pixels the picture leaves undrawn.
    const int decoded = read_dat_image_idx(image, &consumed, &pair->dat, entry.offset, width, height);
    if ((decoded & DECODE_NO_MEMORY) != 0)
        return nullptr;
    return image->data.data();
}

const unsigned char* original_bytes_8bpp(OpenedPair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                         const pixfmt::Picture& picture, IMAGEITEM* image, size_t* size)
{
    const TABFILE_ITEM entry = pair_index_entry(pair->index, number);
    if (entry.width != tab_width || entry.height != tab_height || entry.width != picture.width ||
        entry.height != picture.height || entry.offset >= pair->dat.filelength)
        return nullptr;
    uint32_t consumed = 0;
    if (read_dat_image_idx(image, &consumed, &pair->dat, entry.offset, entry.width, entry.height) != 0)
        return nullptr;
    if (!decodes_to(*image, picture))
        return nullptr;
    *size = consumed;
    return pair->dat.data.data() + entry.offset;
}

}  // namespace pixdump::kinds
