/*
 * Locates the INF table that belongs to a pair and loads it; the lookup's nonzero result passes
 * straight through the loader, so a caller can tell an absent table (2) from a failed one (1).
 */
#include "tools/pixdump/pair/level_groups.h"

#include <cerrno>

#include "common/load_stage.h"
#include "common/name_lookup.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

int find_level_groups(const OPENED_PAIR& pair, const std::string& option, bool report_missing, std::string* path)
{
    // The empty extension makes the option count as a whole file name: no .inf is added to it.
    if (!option.empty())
        return find_pair_file(option, "", path) == 0 ? 0 : 1;
    const int lookup = find_input_file(pair.files.base + ".inf", path);
    if (lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE)
        return 0;
    if (report_missing)
        modern::report_usage(kProgram, "no INF file " + pair.files.base + ".inf beside the pair; name one with --inf");
    return 2;
}

int load_level_groups(const OPENED_PAIR& pair, const std::string& option, bool report_missing, LEVEL_GROUPS* groups)
{
    // The path goes straight into *groups, so it stays set even when the read or the parse below
    // fails.
    if (const int found = find_level_groups(pair, option, report_missing, &groups->path))
        return found;
    ByteBuffer bytes;
    if (read_input(groups->path, &bytes) != 0)
        return 1;
    if (parse_levsprites_inf(&groups->table, bytes.data(), bytes.size()) != LOAD_OK) {
        modern::report_system(kProgram, groups->path, "cannot read", ENOMEM);
        return 1;
    }
    return 0;
}
