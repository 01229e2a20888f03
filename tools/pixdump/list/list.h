// pixdump list: what a pair holds, entry by entry, as a table or as JSON.
#ifndef PIXDUMP_LIST_H
#define PIXDUMP_LIST_H

#include <functional>
#include <string>
#include <vector>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct ListOptions {
    std::string pair;
    std::string kind;  // empty: found from the files
    bool json = false;
    // A game folder's palette choice, as extract makes it (batch/):
    std::string palette;             // -p
    std::string palette_map;         // --palettes MAP.json
    std::vector<std::string> pairs;  // --pairs: globs of pairs' paths under the folder; empty: every pair
};

// Returns the exit code (program.h).
int run_list(const ListOptions& options);

// What the program adds to `list` from above (dispatch/): options after the
// room's own, and the run that takes the options once they are read.
using ListCommandOptions = std::function<void(CLI::App* command, ListOptions* options)>;
using ListCommandRun = std::function<int(const ListOptions& options)>;

// Declares `list` and its options on `app`, then `more`'s; the command runs `run`.
Subcommand add_list_command(CLI::App& app, const ListCommandOptions& more, ListCommandRun run);

}  // namespace pixdump

#endif
