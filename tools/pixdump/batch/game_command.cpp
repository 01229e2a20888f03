// The options of the game-folder mode of `list` and `extract`.
#include <string>
#include <vector>

#include "tools/modern/completion.h"
#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/pair/pair_options.h"

namespace {

const char kPalettesHelp[] = "A game folder: a JSON file from pairs' paths under it, or globs of them (DATA/*), to "
                             "palettes' paths under it";

const char kPairsHelp[] = "A game folder: only the pairs whose path under it (as list shows it) matches GLOB; "
                          "repeat it or separate globs by commas";

}  // namespace

namespace pixdump {

namespace {

// A glob of pairs' paths: nothing to offer (the pairs are known only once the folder is walked).
void add_pairs_option(CLI::App* command, std::vector<std::string>* pairs)
{
    command->add_option("--pairs", *pairs, kPairsHelp)->type_name("GLOB")->delimiter(',');
}

// PAIR may name a game folder too.
void say_pair_may_be_a_folder(CLI::App* command)
{
    // The lookup gives null where the command has no PAIR yet, and the help then stays as it was
    // without an error, so PAIR must be added first.
    if (CLI::Option* pair = command->get_option_no_throw("PAIR"))
        pair->description(
            "The pair's base name or the path of any of its files; or a game folder: every pair under it");
}

}  // namespace

// The parser keeps these pointers and fills them when it parses, so the strings and the vector
// must outlive that. A string left empty means its option was not given: list_pair_or_folder()
// refuses a filled one when PAIR is no folder.
void add_game_list_options(CLI::App* command, std::string* palette, std::string* palette_map,
                           std::vector<std::string>* pairs)
{
    say_pair_may_be_a_folder(command);
    complete_palette(command->add_option("-p,--palette", *palette,
                                         "A game folder: the palette of the pairs no other rule gives one"));
    modern::complete_files(command->add_option("--palettes", *palette_map, kPalettesHelp), {"json"});
    add_pairs_option(command, pairs);
}

void add_game_folder_options(CLI::App* command, unsigned* jobs, std::string* palette_map,
                             std::vector<std::string>* pairs)
{
    say_pair_may_be_a_folder(command);
    // The range refuses "-j 0" while parsing, which leaves 0 in *jobs free to mean that -j was not
    // given, provided the caller starts it at 0.
    command
        ->add_option("-j,--jobs", *jobs,
                     "A game folder: pairs extracted at once; default: the processors this run may use")
        ->check(CLI::Range(1u, 1024u));
    modern::complete_files(command->add_option("--palettes", *palette_map, kPalettesHelp), {"json"});
    add_pairs_option(command, pairs);
}

}  // namespace pixdump
