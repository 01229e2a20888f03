#include "tools/modern/completion.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

CLI::Option* complete_pair(CLI::Option* option)
{
    return modern::complete_files(option, {"tab", "dat", "jty"});
}

CLI::Option* complete_palette(CLI::Option* option)
{
    return modern::complete_files(option, {"pal"});
}

void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    modern::one_of(command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it"),
                   {"8bpp", "jty", "4bpp"});
    complete_pair(command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required());
}

}  // namespace pixdump
