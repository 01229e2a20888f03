// `list` and `extract` take a pair or a game folder: a PAIR argument that
// names a folder takes the game-folder mode (batch/), any other the pair's
// (list/, extract/); the options of one mode are refused in the other.
#ifndef PIXDUMP_DISPATCH_PAIR_OR_FOLDER_H
#define PIXDUMP_DISPATCH_PAIR_OR_FOLDER_H

#include <CLI/CLI.hpp>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

// Declares `list` on `app` with the game folder's options after its own.
Subcommand add_list_pair_or_folder(CLI::App& app);
// Declares `extract` on `app` with the game folder's options after its own.
Subcommand add_extract_pair_or_folder(CLI::App& app);

}  // namespace pixdump

#endif
