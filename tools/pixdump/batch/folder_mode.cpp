// `list` and `extract` take a pair or a game folder: a PAIR argument that
// names a folder is the game-folder mode, and the options of one mode are
// refused in the other.
#include <string>

#include "tools/modern/messages.h"
#include "tools/pixdump/batch/folder_mode.h"
#include "tools/pixdump/batch/game_folder.h"
#include "tools/pixdump/program.h"

namespace {

int refuse_folder_option(const char* option, const std::string& pair)
{
    modern::report_usage(kProgram, std::string(option) + " applies to a game folder; " + pair + " is not a folder");
    return PIXDUMP_EXIT_USAGE;
}

}  // namespace

int list_pair_or_folder(const LIST_OPTIONS& options)
{
    if (batch::is_folder(options.pair))
        return run_game_list(options);
    if (!options.palette.empty())
        return refuse_folder_option("--palette", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    return run_list(options);
}

int extract_pair_or_folder(const EXTRACT_OPTIONS& options)
{
    if (batch::is_folder(options.pair))
        return run_game_extract(options);
    if (options.jobs != 0)
        return refuse_folder_option("-j", options.pair);
    if (!options.palette_map.empty())
        return refuse_folder_option("--palettes", options.pair);
    return run_extract(options);
}
