/*
 * Decides which palette goes with a pair, and reads the JSON map that can override the usual
 * choice. choose_palette tries in turn the map's rule for the pair, a PAL of the pair's own name
 * in its folder, the only PAL there, and the option; the first that applies settles it, and when
 * none does name_candidates records the reason and what there was to choose from. Map patterns
 * with a wildcard go through glob_match, the others through a plain comparison ignoring case.
 */
#include "tools/pixdump/batch/palette_choice.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/name_lookup.h"
#include "tools/modern/messages.h"

namespace batch {

namespace {

// Candidates named at most, when none applies.
constexpr size_t kCandidatesNamed = 5;
// A palette map larger than this is no palette map.
constexpr uintmax_t kLargestMap = 16u << 20;

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool has_glob(const std::string& pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}

// Any other lookup result counts as absent, which makes find_under give up instead of going on
// with a doubtful name.
bool present(int lookup)
{
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE;
}

// `relative` under the game folder, each of its parts found ignoring case;
// empty when a part is not there (or several match).
std::string find_under(const GameFolder& game, const std::string& relative)
{
    std::string path = game_path(game, "", "");
    for (size_t at = 0; at <= relative.size();) {
        size_t end = relative.find_first_of("/\\", at);
        if (end == std::string::npos)
            end = relative.size();
        // Each lookup starts from the spelling found for the parts before it: under "G/",
        // "data\a.pal" is looked up as "G/data" and then, if the disk has DATA, as "G/DATA/a.pal".
        // Empty parts are skipped, so a leading or doubled separator changes nothing.
        const std::string part = relative.substr(at, end - at);
        if (!part.empty()) {
            std::string found;
            if (!present(find_input_file(path + part, &found)))
                return "";
            path = found;
            if (end < relative.size())
                path += '/';
        }
        at = end + 1;
    }
    return path;
}

// The palette `wanted` (a path under the game folder) as found on disk,
// ".pal" added when needed; empty when it is not there, or with *not_file
// when what is there is no regular file (a FIFO would hold the run for ever).
std::string find_map_palette(const GameFolder& game, const std::string& wanted, bool* not_file)
{
    *not_file = false;
    // A folder with the exact name does not end the search: for "DATA/SPR8" the loop passes over a
    // folder SPR8 and tries "DATA/SPR8.pal". *not_file may be set although the second name
    // succeeds, so it means something only when the result is empty.
    for (const std::string& name : {wanted, wanted + ".pal"}) {
        const std::string found = find_under(game, name);
        if (found.empty() || is_folder(found))
            continue;
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::path(found), error))
            return found;
        *not_file = true;
    }
    return "";
}

const PaletteRule* map_rule(const PaletteMap& map, const std::string& key)
{
    for (const PaletteRule& rule : map.rules)
        if (!has_glob(rule.pattern) && names_equal_ignoring_case(rule.pattern, key))
            return &rule;
    for (const PaletteRule& rule : map.rules)
        if (has_glob(rule.pattern) && glob_match(rule.pattern, key))
            return &rule;
    return nullptr;
}

void name_candidates(const GameFolder& game, const FoundPair& pair, PaletteChoice* choice)
{
    const auto add = [&](const std::string& folder, const std::vector<std::string>& names) {
        for (const std::string& name : names)
            choice->candidates.push_back(folder.empty() ? name : folder + "/" + name);
    };
    const auto here = game.palettes.find(pair.folder);
    // The wording "several" relies on choose_palette having already returned for a matching name
    // or a single file.
    if (here != game.palettes.end()) {
        add(pair.folder, here->second);
        choice->problem = "several PAL files in its folder, none of its name";
        return;
    }
    for (const auto& [folder, names] : game.palettes)
        add(folder, names);
    choice->problem = choice->candidates.empty() ? "no PAL file in the game folder" : "no PAL file in its folder";
    // Eight candidates become five names and "and 3 more". That last entry is text for the
    // message, not a path.
    if (choice->candidates.size() > kCandidatesNamed) {
        const size_t more = choice->candidates.size() - kCandidatesNamed;
        choice->candidates.resize(kCandidatesNamed);
        choice->candidates.push_back("and " + std::to_string(more) + " more");
    }
}

}  // namespace

MapLoad load_palette_map(const std::string& path, PaletteMap* map, std::string* problem)
{
    std::error_code size_error;
    const uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), size_error);
    // A size that cannot be determined is no failure yet; the read below applies the same limit
    // and reports its own error.
    if (!size_error && size > kLargestMap) {
        *problem = std::to_string(size) + " bytes, more than a palette map holds (16 MiB)";
        return MapLoad::BadField;
    }
    std::vector<unsigned char> bytes;
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), size_t(kLargestMap), &bytes, &length, &error);
    if (r == 4) {
        *problem = "more than " + std::to_string(kLargestMap) + " bytes, more than a palette map holds (16 MiB)";
        return MapLoad::BadField;
    }
    // EIO stands in when no error number was set, since strerror of 0 would describe a success.
    if (r != 0) {
        *problem = r == 5 ? modern::unsteady_size(length) : std::strerror(error != 0 ? error : EIO);
        return MapLoad::CannotRead;
    }
    // The file's order decides between globs.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // The last argument of parse turns exceptions off, so malformed input arrives here as a
    // discarded value.
    if (value.is_discarded()) {
        *problem = "not JSON";
        return MapLoad::NotJson;
    }
    if (!value.is_object()) {
        *problem = "not a JSON object of pair paths to palette paths";
        return MapLoad::BadField;
    }
    for (const auto& [key, palette] : value.items()) {
        if (!palette.is_string() || palette.get_ref<const std::string&>().empty()) {
            *problem = "\"" + key + "\": not the path of a palette";
            return MapLoad::BadField;
        }
        // Rules read before a bad entry stay in the map, so its contents count only when Ok is
        // returned. An empty object is Ok and adds none.
        map->rules.push_back({key, palette.get<std::string>()});
    }
    return MapLoad::Ok;
}

bool glob_match(const std::string& pattern, const std::string& path)
{
    // matched[j]: the pattern so far matches path[0, j). One row per
    // pattern character, so that no pattern takes more than
    // pattern x path steps.
    const size_t n = path.size();
    std::vector<char> matched(n + 1, 0), next(n + 1, 0);
    // Before any pattern character is used, only the empty start of the path matches.
    matched[0] = 1;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i];
        std::fill(next.begin(), next.end(), 0);
        if (p == '*') {
            const bool across = i + 1 < pattern.size() && pattern[i + 1] == '*';
            if (across)
                ++i;
            bool reach = false;
            for (size_t j = 0; j <= n; ++j) {
                if (matched[j])
                    reach = true;
                // Set before the slash test, because a single star may end just before a '/' but
                // not run past it.
                next[j] = reach;
                if (j < n && !across && path[j] == '/')
                    reach = false;
            }
        } else {
            // An ordinary character or '?' lengthens a match by exactly one, so position j leads
            // to j + 1. Letters are folded, so "spr?" matches "SPR8".
            for (size_t j = 0; j < n; ++j)
                if (matched[j] && (p == '?' ? path[j] != '/' : fold(p) == fold(path[j])))
                    next[j + 1] = 1;
        }
        // The finished row becomes the input of the next step; the old one is cleared at the top
        // of the loop.
        matched.swap(next);
    }
    return matched[n] != 0;
}

bool rule_names(const PaletteRule& rule, const std::string& key)
{
    // These are the same two tests as in map_rule, so the check for unused rules in set_up_game
    // agrees with how rules are applied.
    return has_glob(rule.pattern) ? glob_match(rule.pattern, key) : names_equal_ignoring_case(rule.pattern, key);
}

std::string palette_reason(const PaletteChoice& choice)
{
    switch (choice.used) {
    case PaletteRuleUsed::Map:
        return "map " + choice.rule;
    case PaletteRuleUsed::SameBaseName:
        return "same base name";
    case PaletteRuleUsed::OneInFolder:
        return "the one PAL of its folder";
    case PaletteRuleUsed::Option:
        return "--palette";
    case PaletteRuleUsed::None:
        break;
    }
    return "none";
}

PaletteChoice choose_palette(const GameFolder& game, const FoundPair& pair, const PaletteMap& map,
                             const std::string& option)
{
    PaletteChoice choice;
    // A matching rule is final even when its palette cannot be found: the choice goes back with a
    // problem text and an empty path, and the later steps are not tried, so a wrong map entry is
    // not hidden by another palette.
    if (const PaletteRule* rule = map_rule(map, pair_key(pair))) {
        choice.rule = rule->pattern;
        bool not_file = false;
        choice.path = find_map_palette(game, rule->palette, &not_file);
        if (!choice.path.empty()) {
            choice.used = PaletteRuleUsed::Map;
        } else {
            choice.problem = "the palette map names " + rule->palette + " for it, which is " +
                             (not_file ? "not a regular file" : "not there");
        }
        return choice;
    }
    const auto here = game.palettes.find(pair.folder);
    if (here != game.palettes.end()) {
        for (const std::string& name : here->second) {
            if (names_equal_ignoring_case(name, pair.base + ".pal")) {
                choice.used = PaletteRuleUsed::SameBaseName;
                choice.path = game_path(game, pair.folder, name);
                return choice;
            }
        }
        // Reached only when no name in the folder matched, so a lone OTHER.PAL serves SPR8 too.
        if (here->second.size() == 1) {
            choice.used = PaletteRuleUsed::OneInFolder;
            choice.path = game_path(game, pair.folder, here->second.front());
            return choice;
        }
    }
    // The option comes last, so it reaches only pairs whose own folder did not settle the matter;
    // its path is used as passed in.
    if (!option.empty()) {
        choice.used = PaletteRuleUsed::Option;
        choice.path = option;
        return choice;
    }
    name_candidates(game, pair, &choice);
    return choice;
}

}  // namespace batch
