#include "tools/pixdump/pair/pair_input.h"

#include <cerrno>
#include <utility>

#include "common/checked_size.h"
#include "common/files.h"
#include "common/rnc.h"
#include "common/rnc_codec.h"
#include "picpair8/pair_format.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/program.h"

namespace {

void report_not(const std::string& path, const char* what)
{
    modern::report(kProgram, path, what);
}

// Opens a stream for reading; null when it cannot, reported.
StdioFile open_stream(const std::string& path)
{
    errno = 0;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        modern::report_system(kProgram, path, "cannot read", errno != 0 ? errno : ENOENT);
    return file;
}

// The first 16-bit word of the stream, as the DAT readers count it (a byte
// missing at the end counts as -1); the stream is left at its start.
uint16_t first_word(FILE* fp)
{
    const int lo = fgetc(fp);
    const int hi = fgetc(fp);
    rewind(fp);
    return static_cast<uint16_t>(lo + 256 * hi);
}

// Whether the first word is 0, the mark of 4bpp content (a missing byte is no 0).
bool first_word_zero(const ByteBuffer& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == 0;
}

// The 4bpp walk reads streams: an unpacked file is given to it as one.
bool open_unpacked_stream(const std::string& path, const ByteBuffer& bytes, StdioFile* stream)
{
    errno = 0;
    *stream = open_memory_stream(bytes.data(), bytes.size());
    if (*stream)
        return true;
    modern::report_system(kProgram, path, "cannot hold the unpacked file in a temporary file", errno != 0 ? errno : EIO);
    return false;
}

// `pixels`: the pixel file already read (and unpacked), else null.
int open_8bpp(OPENED_PAIR* pair, ByteBuffer* pixels)
{
    const PAIR_FORMAT& format = pair->kind == PAIR_KIND_JTY ? kJtyPair : kDatPair;
    {
        ByteBuffer tab;
        if (read_input(pair->files.tab, &tab) != 0)
            return 1;
        if (parse_pair_index(&pair->index, tab.data(), tab.size(), format) != LOAD_OK) {
            if (pair->index.count < 0)
                report_not(pair->files.tab, "not a TAB file: shorter than its leading entry");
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
    else if (read_input(pair->files.pixel, &bytes) != 0)
        return 1;
    if (make_datfile(&pair->dat, std::move(bytes)) != LOAD_OK) {
        modern::report_system(kProgram, pair->files.pixel, "cannot read", EFBIG);
        return 1;
    }
    return 0;
}

// The walk holds lengths and offsets as signed 32-bit values.
bool stream_length(const std::string& path, FILE* fp, int32_t* length)
{
    const int64_t measured = file_length_opened64(fp);
    if (measured < 0 || measured > INT32_MAX) {
        report_not(path, "not a 4bpp pair's file: 2 GiB or more");
        return false;
    }
    *length = int32_t(measured);
    return true;
}

int open_4bpp(OPENED_PAIR* pair)
{
    pair->tab_stream = open_stream(pair->files.tab);
    if (!pair->tab_stream)
        return 1;
    if (rnc_compressed_file(pair->tab_stream.get()) != 0) {
        pair->tab_stream.reset();
        ByteBuffer unpacked;
        if (read_input(pair->files.tab, &unpacked) != 0 ||
            !open_unpacked_stream(pair->files.tab, unpacked, &pair->tab_stream))
            return 1;
    }
    int32_t tab_length = 0;
    if (!stream_length(pair->files.tab, pair->tab_stream.get(), &tab_length))
        return 1;
    if (tab_length < 6) {
        report_not(pair->files.tab, "not a TAB file: shorter than its leading entry");
        return 1;
    }
    pair->count = uint32_t(tab_length / 6 - 1);
    return stream_length(pair->files.pixel, pair->dat_stream.get(), &pair->dat_length) ? 0 : 1;
}

}  // namespace

int read_input(const std::string& path, ByteBuffer* bytes)
{
    int error = 0;
    if (read_whole_file(path.c_str(), bytes, &error) != 0) {
        modern::report_system(kProgram, path, "cannot read", error);
        return 1;
    }
    if (bytes->size() < 4 || rnc_compressed_buf(bytes->data()) == 0)
        return 0;
    // Packed as games often keep their files: unpacked here, never on disk.
    RncHeader header;
    int result = rnc_read_header(bytes->data(), bytes->size(), &header);
    ByteBuffer unpacked;
    if (result == RNC_OK && !resize_checked(unpacked, header.unpacked_length))
        result = RNC_NO_MEMORY;
    if (result == RNC_OK)
        result = rnc_unpack_to(bytes->data(), bytes->size(), unpacked.data(), unpacked.size());
    if (result != RNC_OK) {
        modern::report(kProgram, path, "RNC-compressed, cannot unpack", rnc_result_text(result));
        return 1;
    }
    *bytes = std::move(unpacked);
    modern::report(kProgram, path, "RNC-compressed, unpacked in memory");
    return 0;
}

int open_pair(const PAIR_FILES& files, OPENED_PAIR* pair)
{
    pair->files = files;
    pair->kind = files.kind;
    if (pair->kind == PAIR_KIND_JTY || pair->kind == PAIR_KIND_8BPP)
        return open_8bpp(pair, nullptr);
    pair->dat_stream = open_stream(files.pixel);
    if (!pair->dat_stream)
        return 1;
    ByteBuffer unpacked;
    const bool packed = rnc_compressed_file(pair->dat_stream.get()) != 0;
    if (packed) {
        pair->dat_stream.reset();
        if (read_input(files.pixel, &unpacked) != 0)
            return 1;
    }
    if (pair->kind == PAIR_KIND_UNKNOWN) {
        const bool word_zero = packed ? first_word_zero(unpacked) : first_word(pair->dat_stream.get()) == 0;
        pair->kind = word_zero ? PAIR_KIND_4BPP : PAIR_KIND_8BPP;
    }
    if (pair->kind == PAIR_KIND_8BPP) {
        pair->dat_stream.reset();
        return open_8bpp(pair, packed ? &unpacked : nullptr);
    }
    if (packed && !open_unpacked_stream(files.pixel, unpacked, &pair->dat_stream))
        return 1;
    return open_4bpp(pair);
}

int find_and_open_pair(const std::string& argument, const std::string& kind, OPENED_PAIR* pair)
{
    PAIR_FILES files;
    const int found = find_pair(argument, kind.empty() ? PAIR_KIND_UNKNOWN : pair_kind_from_name(kind), &files);
    if (found != PAIR_FIND_OK)
        return found == PAIR_FIND_USAGE ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
    return open_pair(files, pair) == 0 ? PIXDUMP_EXIT_OK : PIXDUMP_EXIT_FAILED;
}

int open_pair_and_find_palette(const std::string& argument, const std::string& kind,
                               const std::string& palette_option, OPENED_PAIR* pair, std::string* palette_path)
{
    if (const int failed = find_and_open_pair(argument, kind, pair))
        return failed;
    if (const int failed = find_palette(palette_option, pair->files.base, palette_path))
        return failed == 2 ? 2 : 1;
    return 0;
}
