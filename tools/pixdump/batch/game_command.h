// `list` and `extract` over a game folder: the options of that mode, which
// dispatch/ adds to both commands, and the runs of the mode. Each run
// returns the exit code (program.h).
#ifndef PIXDUMP_BATCH_FOLDER_MODE_H
#define PIXDUMP_BATCH_FOLDER_MODE_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/pixdump/extract/extract.h"
#include "tools/pixdump/list/list.h"

namespace pixdump {

// Adds -p, --palettes and --pairs to `list`, for a game folder, and says
// that PAIR (added before) may be one.
void add_game_list_options(CLI::App* command, std::string* palette, std::string* palette_map,
                           std::vector<std::string>* pairs);
// Adds -j, --palettes and --pairs to `extract`, and says that PAIR may be a folder.
void add_game_folder_options(CLI::App* command, unsigned* jobs, std::string* palette_map,
                             std::vector<std::string>* pairs);

// The game-folder modes themselves (game_list.cpp, game_extract.cpp).
int run_game_list(const ListOptions& options);
int run_game_extract(const ExtractOptions& options);

}  // namespace pixdump

#endif
