// pixdump extract: the pictures of a pair as PNG (or the classic BMP) files
// in a folder, with pixdump.json and, asked, the gallery page beside them.
#ifndef PIXDUMP_EXTRACT_H
#define PIXDUMP_EXTRACT_H

#include <cstdint>
#include <string>

#include "tools/pixdump/subcommand.h"

namespace pixdump {

struct ExtractOptions {
    std::string pair;
    std::string kind;
    std::string palette;  // -p; empty: the pair's own
    std::string dir = ".";
    std::string format = "png";
    std::string pictures;  // empty: all
    bool has_group = false;
    uint32_t group = 0;
    std::string inf;  // empty: the pair's own
    bool full_range = false;
    bool force = false;
    bool quiet = false;
    bool gallery = false;  // index.html beside the pictures
};

// Returns the exit code (program.h).
int run_extract(const ExtractOptions& options);

// Declares `extract` and its options on `app`.
Subcommand add_extract_command(CLI::App& app);

}  // namespace pixdump

#endif
