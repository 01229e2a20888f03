// --force, the one way the modern programs let an output take the name of a
// file that is there already: the flag, declared once with its help, and
// the output modes it picks (common/output_file.h).
#ifndef TOOLS_MODERN_FORCE_H
#define TOOLS_MODERN_FORCE_H

#include <CLI/CLI.hpp>

#include "common/output_file.h"

namespace modern {

// What a command's --force replaces, as its help says it.
enum class ForceReplaces {
    Files = 0,      // "Replace files that are there already": a run of many files
    File = 1,       // "Replace the file if it is there already": one output file
    PairFiles = 2,  // "Replace the pair's files if they are there already": a TAB and its pixel file
    OtherOut = 3,   // "Replace an existing OUT that is not IN": desquish, whose OUT may be its IN
};

// Adds --force to `command`, bound to *force.
CLI::Option* add_force_flag(CLI::App* command, bool* force, ForceReplaces what);

// How an output is published.
enum class Publishing {
    // A file put in place whole at its commit (a manifest, a sheet, a GIF
    // file, a pair's files, a palette file): the name must be free
    // (OUTPUT_NEW); with --force an existing file is replaced (OUTPUT_REPLACE).
    Whole = 0,
    // One of a run's many files (a picture, its mask, a gallery page):
    // created in place into the run's batch (OUTPUT_NEW_IN_PLACE), the
    // cheapest way to a free name; a name found taken is published again
    // with --force, replacing the file (publish_again_replacing).
    InBatch = 1,
};

// The mode to open or save an output in.
OutputMode publishing_mode(bool force, Publishing publishing = Publishing::Whole);

// Whether a file of a batch whose first publishing returned `result` is
// published again in OUTPUT_REPLACE: with --force, where the name was taken
// (OUTPUT_EXISTS).
bool publish_again_replacing(int result, bool force);

}  // namespace modern

#endif
