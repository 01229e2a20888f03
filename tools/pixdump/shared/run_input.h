// The opening of a subcommand over one pair, the same steps in the same
// order for sheet, atlas sheets, animate and extract: the --pictures list
// parsed, the pair found and opened and its palette found
// (open_run_input); then, after what the subcommand reads of its own (an
// INF file), the selection checked against the pair and the palette read
// (load_run_input); then the walk of its pictures (walk_run_pictures),
// whose sinks say a picture not decoded or too many held alike.
// Each step says its own failure and returns the exit code (program.h).
#ifndef PIXDUMP_RUN_INPUT_H
#define PIXDUMP_RUN_INPUT_H

#include <cstdint>
#include <string>

#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/selection.h"

namespace pixdump {

struct RunInput {
    Selection selection;       // the --pictures list; every picture without one
    OpenedPair pair;           // found and opened
    std::string palette_path;  // the palette found
    PaletteFile palette;       // read by load_run_input
};

// `pictures` (--pictures, empty: every picture) parsed, then the pair of
// the PAIR `argument` (`kind`: --kind, empty: told by its files) found and
// opened, and its palette found (`palette`: -p, empty: the pair's base
// name with .pal).
//   PIXDUMP_EXIT_OK; PIXDUMP_EXIT_USAGE: --pictures does not parse, the
//   pair has a DAT and a JTY file and no --kind, or without -p no palette
//   has the pair's name; PIXDUMP_EXIT_FAILED: a file is missing, cannot be
//   read or is no pair, or -p names no file (each said)
int open_run_input(const std::string& argument, const std::string& kind, const std::string& palette,
                   const std::string& pictures, RunInput* input);

// The selection checked against the pair (selection_fits_pair; `selected_by`
// is the option that made it as the user gave it, "--pictures 0-9"), then
// the palette read, scaled as `full_range` says.
//   PIXDUMP_EXIT_OK; PIXDUMP_EXIT_FAILED: the selection holds no entry of
//   the pair, or the palette cannot be read (said)
int load_run_input(const std::string& selected_by, bool full_range, RunInput* input);

// Every entry of the pair through `sink` (run_pair_entries). A walk that
// ran out of memory is said ("cannot decode every picture: out of memory")
// unless *failed (the sink has said its fault already), and sets *failed.
//   PIXDUMP_EXIT_OK; PIXDUMP_EXIT_FAILED: *failed (said)
int walk_run_pictures(OpenedPair* pair, EntrySink& sink, bool* failed);

// For a sink of the walk: an entry the walk had no memory to decode, said
// ("<pixel file>: picture 4: cannot decode: out of memory"). True for one.
bool report_undecoded(const OpenedPair& pair, const PAIR_ENTRY& entry);

// For a sink that holds the pictures decoded until the walk ends, when they
// pass `limit` pixels:
//   "<pixel file>: the selected <what> hold more than <limit in units of
//   2^20> million pixels, too many to <use> at once: <hint>"
void report_too_many_pixels(const OpenedPair& pair, const std::string& what, uint64_t limit, const std::string& use,
                            const std::string& hint);

}  // namespace pixdump

#endif
