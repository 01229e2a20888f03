/*
 * Locates a pair's INF group table, loads it and hands back its group starts without the sentinels
 * the table holds. A caller gets the path from find_inf, passes it to read_inf, and turns the
 * filled table into plain values with inf_values. The size is measured before the whole file is
 * read, so an oversized table is turned away early; that result is left for the caller to report
 * through report_too_many_groups.
 */
#include "tools/pixdump/pair/inf_groups.h"

#include <cerrno>
#include <cstdio>

#include "common/byte_buffer.h"
#include "common/files.h"
#include "common/rnc.h"
#include "rnc/codec.h"
#include "common/stdio_file.h"
#include "common/name_lookup.h"
#include "common/load_stage.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_files.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace pixdump {

InfFind find_inf(const std::string& option, const std::string& pair_base, std::string* path)
{
    // A named file must exist, so this branch never answers None.
    if (!option.empty())
        return find_pair_file(option, "", path) == 0 ? InfFind::Found : InfFind::Failed;
    const int lookup = find_input_file(pair_base + ".inf", path);
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE ? InfFind::Found : InfFind::None;
}

namespace {

// The values the INF file holds, from its size or, packed, from its
// header's unpacked length; 0 when it cannot be opened or is no regular
// file (the read says why).
uint64_t measured_values(const std::string& path)
{
    // Tested before opening: header bytes taken from a pipe here would be lost to the later read.
    if (names_a_pipe(path.c_str()))
        return 0;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        return 0;
    const int64_t size = stream_file_size(file.get());
    if (size < 0)
        return 0;
    unsigned char head[RNC_HEADER_SIZE];
    const size_t got = fread(head, 1, sizeof head, file.get());
    RncHeader header;
    // A header that does not parse, or has method 0, leaves the file counted by its plain size.
    if (got >= 4 && rnc_compressed_buf(head) != 0 && rnc_read_header(head, got, &header) != RNC_NOT_RNC &&
        header.method != 0)
        return header.unpacked_length / 4;
    return uint64_t(size) / 4;
}

}  // namespace

InfRead read_inf(const std::string& path, LEVSPRITESINF* table, std::vector<unsigned char>* tail, uint64_t* values)
{
    *values = measured_values(path);
    // A measure of 0 passes on purpose, so that read_input meets the same problem and reports it.
    if (*values > kInfMostValues)
        return InfRead::TooMany;
    // A packed file of so few values is far shorter than this.
    constexpr size_t kLargestInfFile = size_t{kInfMostValues} * 4 * 2 + 1024;
    ByteBuffer bytes;
    const int read = read_input(path, &bytes, kLargestInfFile);
    if (read == 2) {
        // Grown between the measuring and the reading.
        *values = kLargestInfFile / 4;
        return InfRead::TooMany;
    }
    if (read != 0)
        return InfRead::Failed;
    *values = bytes.size() / 4;
    // With 10 bytes, *values is 2 and the tail is the last 2 bytes.
    tail->assign(bytes.end() - long(bytes.size() % 4), bytes.end());
    if (parse_levsprites_inf(table, bytes.data(), bytes.size()) != LOAD_OK) {
        modern::report_system(kProgram, path, "cannot read", ENOMEM);
        return InfRead::Failed;
    }
    return InfRead::Read;
}

void report_too_many_groups(const std::string& path, const std::string& what, uint64_t values)
{
    modern::report(kProgram, path, what,
                   std::to_string(values) + " groups, more than the " + std::to_string(kInfMostValues) +
                       " that pictures numbered up to 65535 can begin");
}

std::vector<uint32_t> inf_values(const LEVSPRITESINF& table)
{
    // groups: 0, the file's values, 65535.
    if (table.groups.size() < 2)
        return {};
    // {0, 5, 9, 65535} gives {5, 9}.
    return std::vector<uint32_t>(table.groups.begin() + 1, table.groups.end() - 1);
}

}  // namespace pixdump
