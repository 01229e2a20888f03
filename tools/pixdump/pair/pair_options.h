// The options every subcommand that reads a pair takes: the pair itself and
// its kind.
#ifndef PIXDUMP_PAIR_OPTIONS_H
#define PIXDUMP_PAIR_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

namespace pixdump {

// An option whose value is a pair (its files .tab, .dat, .jty, or a
// folder) or a PAL file, for the completion scripts (tools/modern/completion.h).
CLI::Option* complete_pair(CLI::Option* option);
CLI::Option* complete_palette(CLI::Option* option);

// Adds --kind and the positional PAIR to `command`, bound to *kind and *pair.
void add_pair_options(CLI::App* command, std::string* pair, std::string* kind);

}  // namespace pixdump

#endif
