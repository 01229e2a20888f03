// pixdump animate: the walking and dropping animations of a level sprite
// pair's groups as looping GIF files, each frame the picture the game's
// sprite lookup selects for a direction and a frame counter.
#ifndef PIXDUMP_PREVIEW_ANIMATE_H
#define PIXDUMP_PREVIEW_ANIMATE_H

#include <cstdint>
#include <string>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct AnimateOptions {
    std::string pair;
    std::string kind;
    std::string palette;  // -p; empty: the pair's own
    std::string dir = ".";
    std::string groups;  // --groups; empty: every group that holds the 36 pictures
    std::string inf;     // --inf; empty: the pair's own
    double fps = 10;
    uint32_t scale = 1;
    bool full_range = false;
    bool force = false;
    bool quiet = false;
    // --max-size: the most the animations may take on disk, as reckoned
    // before any is written (at most what each could take, each file at
    // least a 4 KiB block); more is refused.
    uint64_t max_size = uint64_t{1} << 30;
};

// Returns the exit code (program.h).
int run_animate(const AnimateOptions& options);

// Declares `animate` and its options on `app`.
Subcommand add_animate_command(CLI::App& app);

}  // namespace pixdump

#endif
