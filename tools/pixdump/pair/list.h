// pixdump list: what a pair holds, entry by entry, as a table or as JSON.
#ifndef PIXDUMP_LIST_H
#define PIXDUMP_LIST_H

#include <string>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct ListOptions {
    std::string pair;
    std::string kind;  // empty: found from the files
    bool json = false;
    // A game folder's palette choice, as extract makes it (batch/):
    std::string palette;      // -p
    std::string palette_map;  // --palettes MAP.json
};

// Returns the exit code (program.h).
int run_list(const ListOptions& options);

// Declares `list` and its options on `app`.
Subcommand add_list_command(CLI::App& app);

}  // namespace pixdump

#endif
