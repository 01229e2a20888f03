/*
 * Locates the INF file that goes with a pair, parses it into a table while keeping any odd bytes
 * at its end, and gives the group values without the table's end markers.
 */
#include "tools/pixdump/pair/inf_groups.h"

#include <cerrno>

#include "common/byte_buffer.h"
#include "common/name_lookup.h"
#include "common/load_stage.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_files.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace pixdump {

InfFind find_inf(const std::string& option, const std::string& pair_base, std::string* path)
{
    // A named file that is not found is a failure, with no fallback to the pair's base name;
    // without the option, a missing file is just None.
    if (!option.empty())
        return find_pair_file(option, "", path) == 0 ? InfFind::Found : InfFind::Failed;
    const int lookup = find_input_file(pair_base + ".inf", path);
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE ? InfFind::Found : InfFind::None;
}

bool read_inf(const std::string& path, LEVSPRITESINF* table, std::vector<unsigned char>* tail)
{
    ByteBuffer bytes;
    if (read_input(path, &bytes) != 0)
        return false;
    // The bytes after the last whole group of four: a file of 10 bytes leaves 2.
    tail->assign(bytes.end() - long(bytes.size() % 4), bytes.end());
    if (parse_levsprites_inf(table, bytes.data(), bytes.size()) != LOAD_OK) {
        modern::report_system(kProgram, path, "cannot read", ENOMEM);
        return false;
    }
    return true;
}

std::vector<uint32_t> inf_values(const LEVSPRITESINF& table)
{
    // groups: 0, the file's values, 65535.
    if (table.groups.size() < 2)
        return {};
    // Groups 0, 5, 9, 65535 give 5 and 9. The size test above keeps this range from running
    // backwards.
    return std::vector<uint32_t>(table.groups.begin() + 1, table.groups.end() - 1);
}

}  // namespace pixdump
