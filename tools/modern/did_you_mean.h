// The names a user mistypes on a command line: an unknown subcommand or
// option is told with the nearest known one ("did you mean 'extract'?"),
// found by edit distance over the names the program's CLI11 app declares.
#ifndef TOOLS_MODERN_DID_YOU_MEAN_H
#define TOOLS_MODERN_DID_YOU_MEAN_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace modern {

// The candidate nearest to `typed`, letter case ignored, or empty when none
// is near: a candidate `typed` begins (at least 2 letters, and it begins no
// other), else the one fewest edits away (a letter added, removed, changed,
// or two swapped), and at most a third of its letters (at least 1); of two
// equally near, the first.
std::string nearest_name(const std::string& typed, const std::vector<std::string>& candidates);

// The first name on the command line that `app` does not know, as the
// problem of a usage message:
//   "unknown subcommand 'extrct' (did you mean 'extract'?)"
//   "unknown subcommand 'show' (the subcommands: list, extract, sheet, pack)"
//   "extract: unknown option '--pictrues' (did you mean '--pictures'?)"
//   "extract: '-pictures' is -p with the value 'ictures' (did you mean '--pictures'?)"
//   "list: unknown option '--gallery' (an option of extract)"
//   "unknown option '--json' (an option of list: put it after the subcommand)"
//   "unknown option '--zzz'"
// Empty when every name is known. Option values and everything after "--"
// are not names.
std::string unknown_name_problem(const CLI::App& app, int argc, const char* const* argv);

}  // namespace modern

#endif
