// pixdump extract: the pictures of a pair as PNG (or the classic BMP) files
// in a folder, with pixdump.json and, asked, the gallery page beside them.
#ifndef PIXDUMP_EXTRACT_H
#define PIXDUMP_EXTRACT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/pixdump/shared/picture_format.h"
#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct ExtractOptions {
    std::string pair;
    std::string kind;
    std::string palette;  // -p; empty: the pair's own
    std::string dir = ".";
    PictureFormat format = PictureFormat::Png;  // --format
    std::string pictures;                       // empty: all
    bool has_group = false;
    uint32_t group = 0;
    std::string inf;  // empty: the pair's own
    bool full_range = false;
    bool force = false;
    bool quiet = false;
    bool gallery = false;  // index.html beside the pictures
    // Set by the game-folder mode for each pair:
    std::string palette_choice;  // why this palette; empty: "--palette" with -p, else "same base name"
    int encode_workers = -1;     // PNG encoding threads besides the caller's; -1: as the machine allows
    bool lock = true;            // false: the caller holds the lock of a folder that holds `dir`
    std::string final_dir;       // where `dir` is renamed to once written, for the manifest; empty: `dir`
    // The game-folder mode (PAIR is a folder, batch/):
    unsigned jobs = 0;               // -j: pairs at once; 0: the processors the process may use
    std::string palette_map;         // --palettes MAP.json
    std::vector<std::string> pairs;  // --pairs: globs of pairs' paths under the folder; empty: every pair
};

// What a caller that runs many extractions learns of one.
struct ExtractTally {
    std::atomic<uint64_t>* pictures_done = nullptr;  // when given, counted up as each selected entry is done
    uint64_t written = 0;                            // at the end: pictures written
    uint64_t skipped = 0;                            // selected entries with no picture
    uint64_t damaged = 0;                            // pictures written as decoded from damaged data
};

// Returns the exit code (program.h); fills *tally when given.
int run_extract(const ExtractOptions& options, ExtractTally* tally = nullptr);

// What the program adds to `extract` from above (dispatch/): options after
// the room's own, and the run that takes the options once they are read.
using ExtractCommandOptions = std::function<void(CLI::App* command, ExtractOptions* options)>;
using ExtractCommandRun = std::function<int(const ExtractOptions& options)>;

// Declares `extract` and its options on `app`, then `more`'s; the command
// runs `run`.
Subcommand add_extract_command(CLI::App& app, const ExtractCommandOptions& more, ExtractCommandRun run);

}  // namespace pixdump

#endif
