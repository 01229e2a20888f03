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
    for (const char* extension : pixel_extensions())
        extensions.emplace_back(extension + 1);
    return modern::complete_files(option, extensions);
}

CLI::Option* complete_palette(CLI::Option* option)
{
    return modern::complete_files(option, {"pal"});
}

void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    modern::one_of(command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it"),
                   pair_kind_name_list());
    complete_pair(command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required());
}

}  // namespace pixdump
