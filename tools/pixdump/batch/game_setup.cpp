/*
 * Prepares a run over a game folder: the palette map and the palette option are resolved first,
 * then the folder is searched, the pairs not selected are dropped and a palette is chosen for each
 * pair left. The palettes vector runs parallel to game.pairs by index, so the selection must be
 * finished before the first palette is added. Unreadable subfolders and map rules that match
 * nothing are only reported, while the other failures return early.
 */
#include "tools/pixdump/batch/game_setup.h"

#include "tools/modern/messages.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/program.h"

namespace batch {

namespace {

// Keeps the files whose key one of `selected` matches; false (said) when a
// glob matches none, most likely mistyped, and the run would do nothing of
// what was asked.
bool keep_selected(const std::vector<std::string>& selected, GameFolder* game)
{
    if (selected.empty())
        return true;
    // One flag per glob. The inner loop does not stop at the first match, so a pair that two globs
    // match marks both as used and is still kept once.
    std::vector<bool> used(selected.size(), false);
    std::vector<FoundPair> kept;
    for (FoundPair& pair : game->pairs) {
        bool keep = false;
        for (size_t i = 0; i < selected.size(); ++i) {
            if (glob_match(selected[i], pair_key(pair))) {
                used[i] = true;
                keep = true;
            }
        }
        if (keep)
            kept.push_back(std::move(pair));
    }
    // The kept pairs were moved out of the old vector, so it must be replaced before anyone reads
    // it again. This happens ahead of the check below, so the game is already narrowed when false
    // is returned.
    game->pairs = std::move(kept);
    for (size_t i = 0; i < selected.size(); ++i) {
        if (!used[i]) {
            modern::report_usage(kProgram, "--pairs " + selected[i] + " names no pair of " + game->root +
                                               ": give a pair's path under the folder as list shows it (DATA/SPR8)");
            return false;
        }
    }
    return true;
}

}  // namespace

int set_up_game(const std::string& folder, const std::string& palette, const std::string& map_path,
                const std::vector<std::string>& selected, GameSetup* setup)
{
    PaletteMap map;
    std::string problem;
    if (!map_path.empty()) {
        const MapLoad loaded = load_palette_map(map_path, &map, &problem);
        if (loaded != MapLoad::Ok) {
            modern::report(kProgram, map_path, loaded == MapLoad::CannotRead ? "cannot read" : "not a palette map",
                           problem);
            return PIXDUMP_EXIT_FAILED;
        }
    }
    std::string palette_path;
    // Without the option palette_path stays empty, which choose_palette takes as having no
    // fallback.
    if (!palette.empty() && pixdump::find_palette(palette, "", &palette_path) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (find_game_pairs(folder, &setup->game, &problem, &setup->unread_folders) != FindResult::Ok) {
        modern::report(kProgram, folder, "cannot read the folder", problem);
        return PIXDUMP_EXIT_FAILED;
    }
    if (!keep_selected(selected, &setup->game))
        return PIXDUMP_EXIT_USAGE;
    for (const std::string& path : setup->unread_folders)
        modern::report(kProgram, path, "cannot read the folder", "its pairs are left out");
    // Files that are no pair get a blank entry, so that palettes[i] belongs to game.pairs[i]
    // throughout.
    for (const FoundPair& pair : setup->game.pairs) {
        if (pair.state == PairState::Pair)
            setup->palettes.push_back(choose_palette(setup->game, pair, map, palette_path));
        else
            setup->palettes.emplace_back();
    }
    // A key that names no pair is most likely mistyped: said, not refused.
    // Under --pairs the map names pairs left out too.
    for (const PaletteRule& rule : selected.empty() ? map.rules : std::vector<PaletteRule>{}) {
        // A rule counts as used when its pattern matches a pair, even if another rule decided that
        // pair's palette.
        bool used = false;
        for (const FoundPair& pair : setup->game.pairs)
            used = used || (pair.state == PairState::Pair && rule_names(rule, pair_key(pair)));
        if (!used)
            modern::report(kProgram, map_path, "\"" + rule.pattern + "\" names no pair of " + folder);
    }
    return PIXDUMP_EXIT_OK;
}

std::string under_game(const GameFolder& game, const std::string& path)
{
    // The path must be longer than the prefix, so the prefix alone is never cut to an empty
    // string. With the prefix "G/", "G/DATA/A.PAL" becomes "DATA/A.PAL".
    const std::string top = game_path(game, "", "");
    if (path.size() > top.size() && path.compare(0, top.size(), top) == 0)
        return path.substr(top.size());
    return path;
}

std::string no_palette_text(const PaletteChoice& choice)
{
    // With the problem "p" and the candidates A and B the text is "none: p (A, B)"; without
    // candidates the brackets are left out.
    std::string text = "none: " + choice.problem;
    if (choice.candidates.empty())
        return text;
    text += " (";
    for (size_t i = 0; i < choice.candidates.size(); ++i)
        text += (i == 0 ? "" : ", ") + choice.candidates[i];
    return text + ")";
}

}  // namespace batch
