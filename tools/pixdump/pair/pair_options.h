// The options every subcommand that reads a pair takes: the pair itself and
// its kind.
#ifndef PIXDUMP_PAIR_OPTIONS_H
#define PIXDUMP_PAIR_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

namespace pixdump {

// Adds --kind and the positional PAIR to `command`, bound to *kind and *pair.
void add_pair_options(CLI::App* command, std::string* pair, std::string* kind);

}  // namespace pixdump

#endif
