/*
 * Binds the pair options to the caller's strings, which must outlive parsing; a kind not listed is
 * refused while parsing.
 */
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it")
        ->check(CLI::IsMember({"8bpp", "jty", "4bpp"}));
    command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required();
}

}  // namespace pixdump
