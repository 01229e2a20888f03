// What list and extract share over a game folder: its pairs found, the
// palette map read, the --palette file found, each pair's palette chosen.
#ifndef PIXDUMP_BATCH_GAME_SETUP_H
#define PIXDUMP_BATCH_GAME_SETUP_H

#include <string>
#include <vector>

#include "tools/pixdump/batch/game_folder.h"
#include "tools/pixdump/batch/palette_choice.h"

namespace batch {

struct GameSetup {
    GameFolder game;
    std::vector<PaletteChoice> palettes;      // one per pair of game.pairs (none for those that are no pair)
    std::vector<std::string> unread_folders;  // folders below the game folder that cannot be listed (reported)
};

// Finds the pairs of `folder`, keeps those whose key matches one of the
// globs `selected` (glob_match; none: every file found), and chooses their
// palettes from the map file `map_path` (empty: none) and the --palette
// file `palette` (empty: none).
//   0 ready; 1 the folder, the map or the palette cannot be read (reported);
//   2 a glob of `selected` matches nothing (reported as a usage error)
int set_up_game(const std::string& folder, const std::string& palette, const std::string& map_path,
                const std::vector<std::string>& selected, GameSetup* setup);

// A path under the game folder without the folder's own part, as list
// prints it; any other path as it is.
std::string under_game(const GameFolder& game, const std::string& path);

// "none: <problem> (candidates: A, B)" for a pair without a palette.
std::string no_palette_text(const PaletteChoice& choice);

}  // namespace batch

#endif
