// pixdump sheet: the pictures of a pair on contact sheets, PNG files of at
// most 16,384 pixels a side.
#ifndef PIXDUMP_SHEET_H
#define PIXDUMP_SHEET_H

#include <cstddef>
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
    bool atlas = false;  // --atlas: sheets to edit, each with its JSON atlas (atlas.h)
    bool full_range = false;
    bool force = false;
    bool quiet = false;
};

// SHEET.png for one sheet of `sheets`; SHEET-1.png, SHEET-2.png, ... for
// several, the numbers padded with zeros to the digits of the last
// (SHEET-01.png where there are 10 to 99) so that they sort. `path` ends in
// ".png" (any case).
std::string sheet_path(const std::string& path, size_t sheet, size_t sheets);

// Whether `path` names a file ending in .png (any case).
bool names_a_png_file(const std::string& path);

// The folder of `path`, "." for none; with its slash.
std::string folder_of(const std::string& path);

// Returns the exit code (program.h).
int run_sheet(const SheetOptions& options);

// Declares `sheet` and its options on `app`.
Subcommand add_sheet_command(CLI::App& app);

}  // namespace pixdump

#endif
