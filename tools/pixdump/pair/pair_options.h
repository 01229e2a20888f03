// The options several subcommands take, declared once with their help: the
// pair itself and its kind, its palette file, how the palette is scaled.
#ifndef PIXDUMP_PAIR_OPTIONS_H
#define PIXDUMP_PAIR_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

namespace pixdump {

// An option whose value is a pair (its files .tab, .dat, .jty, or a
// folder) or a PAL file, for the completion scripts (tools/modern/completion.h).
CLI::Option* complete_pair(CLI::Option* option);
CLI::Option* complete_palette(CLI::Option* option);

// Adds -p,--palette, the pair's palette file, to `command`, bound to *palette.
void add_palette_option(CLI::App* command, std::string* palette);

// Adds --full-range, how the palette's 6-bit colours are scaled to 8 bits,
// to `command`, bound to *full_range.
void add_full_range_option(CLI::App* command, bool* full_range);

// Adds --kind and the positional PAIR to `command`, bound to *kind and *pair.
void add_pair_options(CLI::App* command, std::string* pair, std::string* kind);

}  // namespace pixdump

#endif
