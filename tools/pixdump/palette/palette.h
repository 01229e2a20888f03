// pixdump palette: a PAL file as the palette files editors load (GIMP
// palette, JASC-PAL, Adobe Colour Table, a swatch picture), on standard
// output or into a file.
#ifndef PIXDUMP_PALETTE_H
#define PIXDUMP_PALETTE_H

#include <string>

// The command line's tables are left to palette_command.cpp: each file that
// holds them costs the program's start (a megabyte under the sanitizers).
namespace CLI {
class App;
}

namespace pixdump {

struct Subcommand;

struct PaletteOptions {
    std::string palette;  // the PAL file (.pal may be left out)
    std::string output;   // -o; empty: standard output
    std::string format;   // --format: gpl, jasc, act, png; empty: from -o's name (gpl on standard output)
    std::string kind;     // --kind: the pair kind whose transparent entry is named; empty: none named
    bool full_range = false;
    bool force = false;
};

// Returns the exit code (program.h).
int run_palette(const PaletteOptions& options);

// Declares `palette` and its options on `app`.
Subcommand add_palette_command(CLI::App& app);

}  // namespace pixdump

#endif
