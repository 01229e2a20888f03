// The INF group table of a level sprite pair, for the subcommands that work
// by groups: the file beside the pair (its base name with .inf, found
// ignoring case) or the one an option names, read whole (unpacked in memory
// where it is RNC-packed) and parsed as actordump parses it.
#ifndef PIXDUMP_LEVEL_GROUPS_H
#define PIXDUMP_LEVEL_GROUPS_H

#include <cstdint>
#include <string>

#include "tools/actordump/levsprites.h"
#include "tools/pixdump/pair/pair_input.h"

struct LEVEL_GROUPS {
    std::string path;     // the INF file read
    LEVSPRITESINF table;  // count groups; groups[g] to groups[g + 1] - 1 are group g's pictures
};

// Where the INF file is: `option` (--inf) when not empty, else the pair's
// base name with .inf.
//   0 found; 1 --inf names no file (reported); 2 no --inf and no INF file beside the pair
//   (reported as a usage error that names --inf when `report_missing`, else not reported)
int find_level_groups(const OPENED_PAIR& pair, const std::string& option, bool report_missing, std::string* path);

// find_level_groups, then the table.
//   0 loaded; 1 cannot be read (reported); 2 as find_level_groups
int load_level_groups(const OPENED_PAIR& pair, const std::string& option, bool report_missing, LEVEL_GROUPS* groups);

#endif
