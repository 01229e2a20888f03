// pixdump sheet: the pictures of a pair on contact sheets, PNG files of at
// most 16,384 pixels a side.
#ifndef PIXDUMP_SHEET_H
#define PIXDUMP_SHEET_H

#include <cstdint>
#include <string>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct SheetOptions {
    std::string pair;
    std::string kind;
    std::string palette;
    std::string output;    // -o: the sheet's file; SHEET-1.png, ... where it takes several
    std::string pictures;  // empty: all
    uint32_t columns = 16;
    uint32_t scale = 1;
    bool alpha = false;
    bool full_range = false;
    bool force = false;
    bool quiet = false;
};

// Returns the exit code (program.h).
int run_sheet(const SheetOptions& options);

// Declares `sheet` and its options on `app`.
Subcommand add_sheet_command(CLI::App& app);

}  // namespace pixdump

#endif
