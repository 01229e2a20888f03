#include "tools/pixdump/pair/pair_input.h"

#include <cerrno>
#include <utility>

#include "common/checked_size.h"
#include "common/files.h"
#include "common/rnc.h"
#include "rnc/codec.h"
#include "common/stdio_file.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

// The kind the pixel file's first bytes tell, read before the file is read
// whole, so that a 4bpp pair's files are measured against the walk's limit
// first; PairKind::Unknown for an RNC-packed file (whose unpacked bytes
// tell it) or one that cannot be opened (the whole read reports it).
PairKind peek_kind(const std::string& path)
{
    if (names_a_pipe(path.c_str()))
        return PairKind::Unknown;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        return PairKind::Unknown;
    unsigned char head[4] = {0, 0, 0, 0};
    const size_t got = fread(head, 1, sizeof head, file.get());
    if (got == sizeof head && rnc_compressed_buf(head) != 0)
        return PairKind::Unknown;
    return pixdump::recognise_pixel_file(path, head, got);
}

}  // namespace

void report_packed_twice(const std::string& path)
{
    modern::report(kProgram, path, "what it unpacks to starts with an RNC header too",
                   "packed twice? it is read as unpacked once; desquish unpacks it again into a file to read instead");
}

int read_input(const std::string& path, ByteBuffer* bytes, size_t limit, int* rnc_method)
{
    if (rnc_method != nullptr)
        *rnc_method = 0;
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), limit, bytes, &length, &error);
    if (r == 4)
        return 2;
    if (r == 5) {
        modern::report(kProgram, path, "cannot read", modern::unsteady_size(length));
        return 1;
    }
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
        modern::report(kProgram, path, "RNC-compressed, cannot unpack", rnc_result_text(result));
        return 1;
    }
    *bytes = std::move(unpacked);
    if (rnc_method != nullptr)
        *rnc_method = bytes_method;
    modern::report(kProgram, path, "RNC-compressed, unpacked in memory");
    // Unpacked once only: what a file packed twice holds is read as it is,
    // and the user told why its entries do not read.
    if (bytes->size() >= 4 && rnc_compressed_buf(bytes->data()) != 0)
        report_packed_twice(path);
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
    if (pair->kind == PairKind::Unknown)
        pair->kind = peek_kind(files.pixel);
    if (pair->kind != PairKind::Unknown)
        return pixdump::pair_kind(pair->kind).open(pair, nullptr);
    ByteBuffer pixels;
    // Within the largest any kind holds: a 4bpp pair's walk measures its own.
    const int read = read_input(files.pixel, &pixels, kLargestPairFile, &pair->pixel_rnc);
    if (read == 2)
        modern::report_system(kProgram, files.pixel, "cannot read", EFBIG);
    if (read != 0)
        return 1;
    pair->kind = pixdump::recognise_pixel_file(files.pixel, pixels.data(), pixels.size());
    return pixdump::pair_kind(pair->kind).open(pair, &pixels);
}

int find_and_open_pair(const std::string& argument, const std::string& kind, OpenedPair* pair)
{
    PairFiles files;
    const pixdump::FindResult found =
        find_pair(argument, kind.empty() ? PairKind::Unknown : pixdump::pair_kind_from_name(kind), &files);
    if (found != pixdump::FindResult::Found)
        return found == pixdump::FindResult::Usage ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
    return open_pair(files, pair) == 0 ? PIXDUMP_EXIT_OK : PIXDUMP_EXIT_FAILED;
}

int open_pair_and_find_palette(const std::string& argument, const std::string& kind, const std::string& palette_option,
                               OpenedPair* pair, std::string* palette_path)
{
    if (const int failed = find_and_open_pair(argument, kind, pair))
        return failed;
    if (const int failed = find_palette(palette_option, pair->files.base, palette_path))
        return failed == 2 ? 2 : 1;
    return 0;
}

}  // namespace pixdump
