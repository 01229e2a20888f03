// A subcommand as main.cpp assembles them. Each room declares its own on the
// program's CLI::App, with its options and their help beside its code
// (add_list_command in list/list.h, add_extract_command in extract/extract.h,
// ...), and hands back what main needs to run it.
#ifndef PIXDUMP_SUBCOMMAND_H
#define PIXDUMP_SUBCOMMAND_H

#include <functional>

#include <CLI/CLI.hpp>

namespace pixdump {

struct Subcommand {
    CLI::App* command = nullptr;  // the subcommand on the program's App: parsed() when it was asked for
    std::function<int()> run;     // runs it once the command line is read; returns the exit code (program.h)
};

}  // namespace pixdump

#endif
