/*
 * Declares `list` and `extract` so that one options record holds both the pair's options and the
 * game folder's. The command line therefore accepts either set, and the handlers sort them out
 * afterwards by testing whether the PAIR argument is a folder.
 */
#include "tools/pixdump/dispatch/pair_or_folder.h"

#include <string>

#include "tools/modern/messages.h"
#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/batch/game_folder.h"
#include "tools/pixdump/extract/extract.h"
#include "tools/pixdump/list/list.h"
#include "tools/pixdump/program.h"

namespace {

// The handlers return this result at once, so of several misplaced options only the first tested
// is named.
int refuse_folder_option(const char* option, const std::string& pair)
{
    modern::report_usage(kProgram, std::string(option) + " applies to a game folder; " + pair + " is not a folder");
    return PIXDUMP_EXIT_USAGE;
}

}  // namespace

namespace pixdump {

namespace {

int list_pair_or_folder(const ListOptions& options)
{
    // Tested before the refusals, which hold for a pair alone.
    if (batch::is_folder(options.pair))
        return run_game_list(options);
    if (!options.palette.empty())
        return refuse_folder_option("--palette", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    if (!options.pairs.empty())
        return refuse_folder_option("--pairs", options.pair);
    return run_list(options);
}

int extract_pair_or_folder(const ExtractOptions& options)
{
    if (batch::is_folder(options.pair))
        return run_game_extract(options);
    // 0 counts as not given; `-j 4` with the pair DATA/SPR8 ends here with the usage exit code.
    if (options.jobs != 0)
        return refuse_folder_option("-j", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    if (!options.pairs.empty())
        return refuse_folder_option("--pairs", options.pair);
    return run_extract(options);
}

}  // namespace

Subcommand add_list_pair_or_folder(CLI::App& app)
{
    return add_list_command(
        app,
        [](CLI::App* command, ListOptions* options) {
            // These must be the fields the handler tests, or a misplaced option would go
            // unrefused.
            add_game_list_options(command, &options->palette, &options->palette_map, &options->pairs);
        },
        list_pair_or_folder);
}

Subcommand add_extract_pair_or_folder(CLI::App& app)
{
    return add_extract_command(
        app,
        [](CLI::App* command, ExtractOptions* options) {
            add_game_folder_options(command, &options->jobs, &options->palette_map, &options->pairs);
        },
        extract_pair_or_folder);
}

}  // namespace pixdump
