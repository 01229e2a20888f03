/*
 * Declares command-line options on a CLI11 command and ties file completion to those that take a
 * path. The kinds and extensions offered come from the table of kinds, so a new record there
 * reaches the command line without a change here.
 */
#include "tools/pixdump/pair/pair_options.h"

#include <string>
#include <vector>

#include "tools/modern/completion.h"
#include "tools/pixdump/pair/pair_kinds.h"

namespace pixdump {

CLI::Option* complete_pair(CLI::Option* option)
{
    // The TAB and every kind's pixel file, without the dot.
    std::vector<std::string> extensions{"tab"};
    // Adding 1 to the pointer steps over the dot, so ".dat" becomes "dat".
    for (const char* extension : pixel_extensions())
        extensions.emplace_back(extension + 1);
    return modern::complete_files(option, extensions);
}

CLI::Option* complete_palette(CLI::Option* option)
{
    return modern::complete_files(option, {"pal"});
}

void add_palette_option(CLI::App* command, std::string* palette)
{
    complete_palette(command->add_option(
        "-p,--palette", *palette, "The palette file (.pal may be left out); default: the pair's base name with .pal"));
}

void add_full_range_option(CLI::App* command, bool* full_range)
{
    command->add_flag("--full-range", *full_range,
                      "Scale the palette's 6-bit colours to 0-255 (63 gives 255), not x 4 (63 gives 252)");
}

// CLI11 writes through these pointers when it parses, so both strings must outlive the command's
// parsing.
void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    modern::one_of(command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it"),
                   pair_kind_name_list());
    complete_pair(
        command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required());
}

}  // namespace pixdump
