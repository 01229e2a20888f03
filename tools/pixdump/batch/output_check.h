// What a pair's output folder holds before a game-folder run writes it.
#ifndef PIXDUMP_BATCH_OUTPUT_CHECK_H
#define PIXDUMP_BATCH_OUTPUT_CHECK_H

#include <filesystem>
#include <string>

namespace batch {

enum class OutputFolder {
    Absent,          // no folder of that name (an empty one is taken away)
    SameExtraction,  // a complete extraction of the same input with the same options
    InputChanged,    // a complete extraction of the same files with the same options, one of which
                     // has another size or time now
    Other,           // anything else: a conflict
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
// For InputChanged, *changed (when given) says which file and how:
// "G/P3.DAT changed (1200 bytes, modified 2027-01-04T01:10:00Z then;
// 1300 bytes, modified 2027-01-04T02:10:00Z now)".
OutputFolder check_output_folder(const std::string& dir, const ExpectedExtraction& expected,
                                 std::string* changed = nullptr);

// True when the folder `dir` (not a link) holds a complete extraction with
// its gallery page, of whatever input: a pixdump.json that reads back whole,
// every file it names and index.html.
bool holds_complete_gallery(const std::string& dir);

// The first folder of `relative` ('/' between parts) under `out` that is a
// link, as out/part/...; empty when none is. OUT itself is the user's to
// name, but what lies below it is written into, never through a link to
// somewhere else.
std::string link_below(const std::string& out, const std::string& relative);

// *resolved: `name` as an absolute path with every link on the way
// followed, through the parts that exist and then the rest (a link to a
// folder not made yet too), "." and ".." taken away.
//   true; false a link cannot be read, or links lead round in a loop
bool real_path(const std::string& name, std::filesystem::path* resolved);

// True when the folder `path` is `folder` or lies inside it, links followed
// (neither need exist).
bool inside_folder(const std::string& path, const std::string& folder);

}  // namespace batch

#endif
