// pixdump animate: the walking and dropping animations of a level sprite
// pair's groups as looping GIF files, each frame the picture the game's
// sprite lookup selects for a direction and a frame counter.
#ifndef PIXDUMP_PREVIEW_ANIMATE_H
#define PIXDUMP_PREVIEW_ANIMATE_H

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

struct ANIMATE_OPTIONS {
    std::string pair;
    std::string kind;
    std::string palette;  // -p; empty: the pair's own
    std::string dir = ".";
    std::string groups;   // --groups; empty: every group that holds the 36 pictures
    std::string inf;      // --inf; empty: the pair's own
    double fps = 10;
    uint32_t scale = 1;
    bool full_range = false;
    bool force = false;
    bool quiet = false;
};

// Declares the subcommand and its options in `app`, read into `options`.
CLI::App* add_animate_command(CLI::App& app, ANIMATE_OPTIONS* options);

// The exit code (program.h).
int run_animate(const ANIMATE_OPTIONS& options);

#endif
