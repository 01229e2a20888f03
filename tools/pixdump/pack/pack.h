// pixdump pack: a pair built again from the pictures of a folder extract
// wrote (or of picNNNN.png / .bmp files alone), or from the atlas sheets
// `sheet --atlas` wrote.
#ifndef PIXDUMP_PACK_H
#define PIXDUMP_PACK_H

#include <string>
#include <vector>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct PackOptions {
    std::string input;                // a folder extract wrote, its pixdump.json, or a folder of picture files
    std::vector<std::string> inputs;  // every input named: one as `input`, or several sheets' .json files
    std::string output;               // -o: the base name of the pair written
    std::string kind;                 // empty: the manifest's
    std::string base;         // --base: the pair whose entries fill those without a picture; empty: the manifest's
    std::string remap;        // --remap: "nearest", colours outside the palette to the nearest; empty: refused
    bool rnc = false;         // --rnc: the TAB and the pixel file RNC-packed, whatever the original was
    bool no_rnc = false;      // --no-rnc: neither packed, whatever the original was
    std::string palette;      // -p: the palette colours are matched to, in place of the manifest's; empty: its
    bool full_range = false;  // --full-range: the pictures' colours are the palette's on the full range
    bool force = false;
    bool quiet = false;
};

// Returns the exit code (program.h).
int run_pack(const PackOptions& options);

// Declares `pack` and its options on `app`.
Subcommand add_pack_command(CLI::App& app);

}  // namespace pixdump

#endif
