// The palette of each pair of a game folder, the first rule that applies:
//   1. its entry in the palette map (--palettes MAP.json): a JSON object
//      from a pair's path under the game folder without an extension, as
//      `list` prints it ("DATA/SPR8"), or a glob of such paths ("DATA/*",
//      "**/FONT?"), to a palette's path under the game folder ("DATA/GAME.PAL";
//      ".pal" may be left out). A key without glob characters is taken
//      before the globs, the globs in the file's order; keys and paths are
//      matched ignoring letter case. `*` and `?` stay within one folder
//      name, `**` crosses folders;
//   2. the PAL file of the pair's base name in its folder;
//   3. the one PAL file of its folder;
//   4. the --palette file.
// Otherwise the pair has no palette, and the PAL files that could be meant
// are named.
#ifndef PIXDUMP_BATCH_PALETTE_CHOICE_H
#define PIXDUMP_BATCH_PALETTE_CHOICE_H

#include <string>
#include <vector>

#include "tools/pixdump/batch/game_folder.h"

namespace batch {

struct PaletteRule {
    std::string pattern;  // a pair's path or a glob of such paths
    std::string palette;  // a palette's path under the game folder
};

struct PaletteMap {
    std::vector<PaletteRule> rules;  // in the file's order
};

enum class MapLoad {
    Ok,
    CannotRead,  // *problem: the system's reason
    NotJson,     // *problem: where the JSON breaks
    BadField,    // not an object of texts; *problem names the key
};

MapLoad load_palette_map(const std::string& path, PaletteMap* map, std::string* problem);

// True when `path` matches `pattern` (ASCII letters ignoring case).
bool glob_match(const std::string& pattern, const std::string& path);

// True when the map's rule names the pair `key`: the same path ignoring
// case, or a glob that matches it.
bool rule_names(const PaletteRule& rule, const std::string& key);

enum class PaletteRuleUsed {
    Map,           // the palette map's entry `rule`
    SameBaseName,  // the PAL of the pair's base name
    OneInFolder,   // the one PAL of its folder
    Option,        // --palette
    None,          // no rule applies, or the map names a palette that is not there
};

struct PaletteChoice {
    PaletteRuleUsed used = PaletteRuleUsed::None;
    std::string path;                     // the palette's path, unless none
    std::string rule;                     // the map's key, for map
    std::string problem;                  // for none: why
    std::vector<std::string> candidates;  // for none: PAL files that could be meant, under the game folder
};

// How the choice reads in `list` and in pixdump.json: "map DATA/*",
// "same base name", "the one PAL of its folder", "--palette", "none".
std::string palette_reason(const PaletteChoice& choice);

// `option`: the --palette file as found, or empty.
PaletteChoice choose_palette(const GameFolder& game, const FoundPair& pair, const PaletteMap& map,
                             const std::string& option);

}  // namespace batch

#endif
