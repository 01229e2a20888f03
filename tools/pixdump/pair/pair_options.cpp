#include "tools/pixdump/pair/pair_options.h"

#include "tools/pixdump/pair/pair_kinds.h"

namespace pixdump {

void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it")
        ->check(CLI::IsMember(pair_kind_name_list()));
    command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required();
}

}  // namespace pixdump
