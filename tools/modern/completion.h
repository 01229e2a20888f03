// Completion scripts for bash, zsh and fish, made from the program's CLI11
// tables, the ones --help prints: its subcommands, their options and
// positional arguments, and what a value of each completes to. An option is
// tagged where it is declared, beside its help:
//
//   modern::one_of(command->add_option("--format", format, "png or bmp"), {"png", "bmp"});
//   modern::complete_files(command->add_option("-p,--palette", palette, "..."), {"pal"});
//
// one_of also refuses any other value (CLI::IsMember), so what a script
// offers and what the program takes are one list. A tag is a validator
// that refuses nothing, named "complete:<what>:<items>", and shows nowhere
// in --help. An option without a tag completes to nothing (a number, a
// list of pictures).
#ifndef TOOLS_MODERN_COMPLETION_H
#define TOOLS_MODERN_COMPLETION_H

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace modern {

// The option's value is one of `values`: refused otherwise, offered so.
CLI::Option* one_of(CLI::Option* option, const std::vector<std::string>& values);

// The option's value is a file name ending in one of `extensions` (without
// the dot, matched ignoring case; none: any file); folders are offered too,
// on the way to a file or as a value where the option takes one.
CLI::Option* complete_files(CLI::Option* option, const std::vector<std::string>& extensions);

// The option's value is a folder.
CLI::Option* complete_folders(CLI::Option* option);

// The shells a script is made for.
constexpr const char* kCompletionShells[] = {"bash", "zsh", "fish"};

// `completion SHELL`, declared on `app` (after the program's other
// subcommands, so that the script has them all). *shell receives SHELL.
CLI::App* add_completion_command(CLI::App& app, std::shared_ptr<std::string> shell);

// The script for `shell` ("bash", "zsh" or "fish") of `app`; empty for
// another shell.
std::string completion_script(CLI::App& app, const std::string& shell);

// Prints the script of `app` for `shell` on standard output; whether it got
// there is said at the end of the run (finish_standard_output).
void print_completion_script(CLI::App& app, const std::string& shell);

}  // namespace modern

#endif
