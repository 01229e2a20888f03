// `list` and `extract` take a pair or a game folder: a PAIR argument that
// names a folder is the game-folder mode, and the options of one mode are
// refused in the other.
#include <string>

#include "tools/modern/completion.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/batch/game_folder.h"
#include "tools/pixdump/pair/pair_options.h"
#include "tools/pixdump/program.h"

namespace {

int refuse_folder_option(const char* option, const std::string& pair)
{
    modern::report_usage(kProgram, std::string(option) + " applies to a game folder; " + pair + " is not a folder");
    return PIXDUMP_EXIT_USAGE;
}

const char kPalettesHelp[] = "A game folder: a JSON file from pairs' paths under it, or globs of them (DATA/*), to "
                             "palettes' paths under it";

}  // namespace

namespace pixdump {

namespace {

// PAIR may name a game folder too.
void say_pair_may_be_a_folder(CLI::App* command)
{
    if (CLI::Option* pair = command->get_option_no_throw("PAIR"))
        pair->description("The pair's base name or the path of any of its files; or a game folder: every pair under it");
}

}  // namespace

void add_game_list_options(CLI::App* command, std::string* palette, std::string* palette_map)
{
    say_pair_may_be_a_folder(command);
    complete_palette(
        command->add_option("-p,--palette", *palette, "A game folder: the palette of the pairs no other rule gives one"));
    modern::complete_files(command->add_option("--palettes", *palette_map, kPalettesHelp), {"json"});
}

void add_game_folder_options(CLI::App* command, unsigned* jobs, std::string* palette_map)
{
    say_pair_may_be_a_folder(command);
    command->add_option("-j,--jobs", *jobs,
                        "A game folder: pairs extracted at once; default: the processors this run may use")
        ->check(CLI::Range(1u, 1024u));
    modern::complete_files(command->add_option("--palettes", *palette_map, kPalettesHelp), {"json"});
}

int list_pair_or_folder(const ListOptions& options)
{
    if (batch::is_folder(options.pair))
        return run_game_list(options);
    if (!options.palette.empty())
        return refuse_folder_option("--palette", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    return run_list(options);
}

int extract_pair_or_folder(const ExtractOptions& options)
{
    if (batch::is_folder(options.pair))
        return run_game_extract(options);
    if (options.jobs != 0)
        return refuse_folder_option("-j", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    return run_extract(options);
}

}  // namespace pixdump
