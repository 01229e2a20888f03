#include "tools/pixdump/pair/pair_input.h"

#include <cerrno>
#include <utility>

#include "common/checked_size.h"
#include "common/files.h"
#include "common/rnc.h"
#include "rnc/codec.h"
#include "common/stdio_file.h"
#include "picpair8/pair_format.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/program.h"

using pixdump::OpenedPair;
using pixdump::PairFiles;

namespace {

void report_not(const std::string& path, const char* what)
{
    modern::report(kProgram, path, what);
}

// Whether the first word is 0, the mark of 4bpp content (a missing byte is no 0).
bool first_word_zero(const unsigned char* bytes, size_t size)
{
    return size >= 2 && bytes[0] == 0 && bytes[1] == 0;
}

// The kind the pixel file's first word tells, read before the file is read
// whole, so that a 4bpp pair's files are measured against the walk's limit
// first; PAIR_KIND_UNKNOWN for an RNC-packed file (whose unpacked bytes
// tell it) or one that cannot be opened (the whole read reports it).
int peek_kind(const std::string& path)
{
    if (names_a_pipe(path.c_str()))
        return PAIR_KIND_UNKNOWN;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        return PAIR_KIND_UNKNOWN;
    unsigned char head[4] = {0, 0, 0, 0};
    const size_t got = fread(head, 1, sizeof head, file.get());
    if (got == sizeof head && rnc_compressed_buf(head) != 0)
        return PAIR_KIND_UNKNOWN;
    return first_word_zero(head, got) ? PAIR_KIND_4BPP : PAIR_KIND_8BPP;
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

// `pixels`: the pixel file already read (and unpacked), else null.
int open_8bpp(OpenedPair* pair, ByteBuffer* pixels)
{
    const PAIR_FORMAT& format = pair->kind == PAIR_KIND_JTY ? kJtyPair : kDatPair;
    {
        ByteBuffer tab;
        if (read_input(pair->files.tab, &tab, SIZE_MAX, &pair->tab_rnc) != 0)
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
    else if (read_input(pair->files.pixel, &bytes, SIZE_MAX, &pair->pixel_rnc) != 0)
        return 1;
    if (make_datfile(&pair->dat, std::move(bytes)) != LOAD_OK) {
        modern::report_system(kProgram, pair->files.pixel, "cannot read", EFBIG);
        return 1;
    }
    return 0;
}

// The walk holds lengths and offsets as signed 32-bit values.
bool walk_length(const std::string& path, const ByteBuffer& bytes)
{
    if (bytes.size() <= size_t(INT32_MAX))
        return true;
    report_not(path, "not a 4bpp pair's file: 2 GiB or more");
    return false;
}

// `pixels`: the DAT file, read (and unpacked).
int open_4bpp(OpenedPair* pair, ByteBuffer* pixels)
{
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

}  // namespace

int read_input(const std::string& path, ByteBuffer* bytes, size_t limit, int* rnc_method)
{
    if (rnc_method != nullptr)
        *rnc_method = 0;
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), limit, bytes, &length, &error);
    if (r == 4)
        return 2;
    if (r != 0) {
        modern::report_system(kProgram, path, "cannot read", error);
        return 1;
    }
    if (bytes->size() < 4 || rnc_compressed_buf(bytes->data()) == 0)
        return 0;
    // Packed as games often keep their files: unpacked here, never on disk.
    // The output grows as it decodes: a header's lie costs no memory.
    const int bytes_method = bytes->data()[3];  // byte 3, the method: rnc_unpack takes 1 and 2 alone
    ByteBuffer unpacked;
    const int result = rnc_unpack(bytes->data(), bytes->size(), &unpacked);
    if (result != RNC_OK) {
        modern::report(kProgram, path, "RNC-compressed, cannot unpack",
                       result == RNC_NO_MEMORY ? "out of memory" : rnc_result_text(result));
        return 1;
    }
    *bytes = std::move(unpacked);
    if (rnc_method != nullptr)
        *rnc_method = bytes_method;
    modern::report(kProgram, path, "RNC-compressed, unpacked in memory");
    return 0;
}

int rnc_method_of(const std::string& path)
{
    if (names_a_pipe(path.c_str()))
        return 0;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        return 0;
    unsigned char head[4] = {0, 0, 0, 0};
    if (fread(head, 1, sizeof head, file.get()) != sizeof head || rnc_compressed_buf(head) == 0)
        return 0;
    return head[3] == 1 || head[3] == 2 ? head[3] : 0;
}

int open_pair(const PairFiles& files, OpenedPair* pair)
{
    pair->files = files;
    pair->kind = files.kind;
    if (pair->kind == PAIR_KIND_UNKNOWN)
        pair->kind = peek_kind(files.pixel);
    if (pair->kind == PAIR_KIND_JTY || pair->kind == PAIR_KIND_8BPP)
        return open_8bpp(pair, nullptr);
    ByteBuffer pixels;
    if (pair->kind == PAIR_KIND_4BPP ? read_4bpp_input(files.pixel, &pixels, &pair->pixel_rnc) != 0
                                     : read_input(files.pixel, &pixels, SIZE_MAX, &pair->pixel_rnc) != 0)
        return 1;
    if (pair->kind == PAIR_KIND_UNKNOWN)
        pair->kind = first_word_zero(pixels.data(), pixels.size()) ? PAIR_KIND_4BPP : PAIR_KIND_8BPP;
    if (pair->kind == PAIR_KIND_8BPP)
        return open_8bpp(pair, &pixels);
    return open_4bpp(pair, &pixels);
}

int find_and_open_pair(const std::string& argument, const std::string& kind, OpenedPair* pair)
{
    PairFiles files;
    const pixdump::FindResult found =
        find_pair(argument, kind.empty() ? PAIR_KIND_UNKNOWN : pair_kind_from_name(kind), &files);
    if (found != pixdump::FindResult::Found)
        return found == pixdump::FindResult::Usage ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
    return open_pair(files, pair) == 0 ? PIXDUMP_EXIT_OK : PIXDUMP_EXIT_FAILED;
}

int open_pair_and_find_palette(const std::string& argument, const std::string& kind,
                               const std::string& palette_option, OpenedPair* pair, std::string* palette_path)
{
    if (const int failed = find_and_open_pair(argument, kind, pair))
        return failed;
    if (const int failed = find_palette(palette_option, pair->files.base, palette_path))
        return failed == 2 ? 2 : 1;
    return 0;
}
