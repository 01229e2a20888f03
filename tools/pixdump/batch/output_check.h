// What a pair's output folder holds before a game-folder run writes it.
#ifndef PIXDUMP_BATCH_OUTPUT_CHECK_H
#define PIXDUMP_BATCH_OUTPUT_CHECK_H

#include <string>

namespace batch {

enum class OutputFolder {
    Absent,           // no folder of that name (an empty one is taken away)
    SameExtraction,  // a complete extraction of the same input with the same options
    Other,            // anything else: a conflict
};

// What the run of one pair expects to find there.
struct ExpectedExtraction {
    std::string tab, pixels, palette;  // the paths as extract records them
    std::string pictures;              // "png" or "bmp"
    bool full_range = false;
    bool gallery = false;  // index.html must be there too
};

// Looks at the folder `dir`. A complete extraction is a pixdump.json that
// reads back whole, names these inputs with the sizes and modification
// times they have now and these options, and whose every file is there.
OutputFolder check_output_folder(const std::string& dir, const ExpectedExtraction& expected);

// True when the folder `dir` (not a link) holds a complete extraction with
// its gallery page, of whatever input: a pixdump.json that reads back whole,
// every file it names and index.html.
bool holds_complete_gallery(const std::string& dir);

// The first folder of `relative` ('/' between parts) under `out` that is a
// link, as out/part/...; empty when none is. OUT itself is the user's to
// name, but what lies below it is written into, never through a link to
// somewhere else.
std::string link_below(const std::string& out, const std::string& relative);

// True when the folder `path` is `folder` or lies inside it, links followed
// (neither need exist).
bool inside_folder(const std::string& path, const std::string& folder);

}  // namespace batch

#endif
