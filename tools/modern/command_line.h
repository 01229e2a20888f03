// The command line of a modern program through CLI11: --help and --version
// print to standard output and end the run with 0; any parse error is one
// line on standard error that points to --help (messages.h), and exit code 2.
#ifndef TOOLS_MODERN_COMMAND_LINE_H
#define TOOLS_MODERN_COMMAND_LINE_H

#include <string>

#include <CLI/CLI.hpp>

namespace modern {

// The exit code of a usage error.
constexpr int kUsageError = 2;
// What parse_command_line returns when the program is to run.
constexpr int kRunProgram = -1;

// "<program> <version>", the version being the build's project version.
std::string version_text(const std::string& program);

// Sets up `app` for a program: --help, and --version with version_text.
// Call before adding the program's own options.
void prepare_app(CLI::App& app);

// Parses the arguments into `app`.
//   kRunProgram   parsed: run the program
//   0             --help or --version was asked for and printed
//   kUsageError   a usage error, reported
int parse_command_line(CLI::App& app, int argc, const char* const* argv);

}  // namespace modern

#endif
