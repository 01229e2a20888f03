// Finding a pair from what a user types: a base name or the path of any of
// its files (data/sample8, data/sample8.tab, data/SAMPLE8.DAT), file names
// matched ignoring case, folders as given; and telling its kind from the
// files: a .jty beside the .tab is a JTY pair, a DAT whose first word is 0
// holds 4bpp pictures, any other DAT 8bpp ones.
#ifndef PIXDUMP_PAIR_FILES_H
#define PIXDUMP_PAIR_FILES_H

#include <string>

enum PairKind : int {
    PAIR_KIND_UNKNOWN = -1,  // not chosen yet: found from the files
    PAIR_KIND_8BPP = 0,      // TAB of 6-byte entries and a DAT file of 8bpp run-length pictures
    PAIR_KIND_JTY = 1,       // TAB of 16-byte entries and a JTY file of the same pictures
    PAIR_KIND_4BPP = 2,      // TAB of 6-byte entries and a DAT file of 4bpp planar pictures
};

// "8bpp", "jty", "4bpp"
const char* pair_kind_name(int kind);
// The kind named by `name` (as pair_kind_name gives it), or PAIR_KIND_UNKNOWN.
int pair_kind_from_name(const std::string& name);
// The index under the transparent pixels of the kind's pictures, which the
// classic tools write and a PNG file makes transparent where the picture
// draws no pixel of it: 0 for 8bpp and JTY, 255 for 4bpp.
int pair_kind_transparent_index(int kind);

namespace pixdump {

struct PairFiles {
    std::string base;   // the pair's base name as typed, without an extension
    std::string tab;    // the TAB file's path, as found
    std::string pixel;  // the DAT or JTY file's path, as found
    int kind = PAIR_KIND_UNKNOWN;  // PAIR_KIND_JTY once found, else left to the DAT's first word
};

}  // namespace pixdump

// The name of a file beside the pair: base + extension, as found ignoring
// case; base + extension itself when nothing matches.
//   0 found; 1 not found or two names match (reported as a file that cannot be read)
int find_pair_file(const std::string& base, const char* extension, std::string* path);

namespace pixdump {

// Results of find_pair.
enum class FindResult {
    Found,
    Missing,  // the TAB or its pixel file is not there (reported): exit code 1
    Usage,    // both a DAT and a JTY file and no kind chosen (reported): exit code 2
};

}  // namespace pixdump

// Finds the pair's TAB and pixel file. `kind` is the one the user chose, or
// PAIR_KIND_UNKNOWN.
pixdump::FindResult find_pair(const std::string& argument, int kind, pixdump::PairFiles* files);

#endif
