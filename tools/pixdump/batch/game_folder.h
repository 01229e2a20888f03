// Every pair under a game folder: the folder is walked recursively (links
// to folders are not followed), and each TAB file, named in any letter
// case, is matched with the DAT or JTY file of its base name in its folder.
// Files may be RNC-packed; they are unpacked in memory to be looked at,
// never on disk. Files that only look like a pair are kept as no pair, with
// the reason, and never opened further:
//   - a TAB that is not a regular file (a device, a pipe): never opened;
//   - a TAB named only ".TAB": its output folder would be its folder's own;
//   - a TAB with no DAT or JTY file beside it, or only one that is not a
//     regular file (never opened);
//   - a name that several files of the folder have in other letter cases;
//   - a TAB that holds no whole entry;
//   - a TAB none of whose entries lies inside its DAT or JTY file, whether
//     it is a whole number of entries or not;
//   - a TAB with both a DAT and a JTY file beside it that fits neither or
//     both, so that its kind cannot be told.
// The PAL files of every folder are listed beside the pairs, for the
// palette choice (palette_choice.h).
#ifndef PIXDUMP_BATCH_GAME_FOLDER_H
#define PIXDUMP_BATCH_GAME_FOLDER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/pixdump/pair/pair_kinds.h"

namespace batch {

enum class PairState {
    Pair,        // a pair of the kind found
    NoPair,      // only looks like one (`reason` says why); left alone
    Unreadable,  // a file of it cannot be read or unpacked (`reason` says why)
};

struct FoundPair {
    std::string folder;  // its folder under the game folder, '/' between parts; empty at the top
    std::string base;    // the TAB's name without its extension, as on disk
    std::string tab;     // the TAB's path (game folder + folder + name)
    std::string pixels;  // the DAT or JTY file's path; empty when there is none
    PairState state = PairState::NoPair;
    pixdump::PairKind kind = pixdump::PairKind::Unknown;  // for a pair
    uint32_t entries = 0;                                 // whole entries of the TAB, for a pair
    bool packed = false;                                  // the TAB or the pixel file is RNC-packed
    std::vector<std::string> packed_twice;  // its files that unpack to what starts with an RNC header again
    uint64_t held = 0;   // for a pair, the bytes its files take in memory while it is read: both whole,
                         // a packed one's packed bytes and the length its header gives it unpacked
    std::string reason;  // why it is no pair or unreadable
};

// The pair's path under the game folder without an extension, as `list`
// prints it and a palette map names it: "DATA/SPR8".
std::string pair_key(const FoundPair& pair);

struct GameFolder {
    std::string root;              // as given
    std::vector<FoundPair> pairs;  // sorted by pair_key
    // The PAL files (names as on disk) of each folder under the root that has any.
    std::map<std::string, std::vector<std::string>> palettes;
};

enum class FindResult {
    Ok,
    NotAFolder,  // the root cannot be read as a folder; *problem has the system's reason
};

// Walks `root` into *game. Folders below the root that cannot be read are
// left out, each named in *skipped.
FindResult find_game_pairs(const std::string& root, GameFolder* game, std::string* problem,
                           std::vector<std::string>* skipped);

// The path of `folder` + `name` under the root: root/folder/name.
std::string game_path(const GameFolder& game, const std::string& folder, const std::string& name);

// True when `path` names a folder (so that `list` and `extract` take the
// game-folder mode).
bool is_folder(const std::string& path);

}  // namespace batch

#endif
