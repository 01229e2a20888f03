// Finding a pair from what a user types: a base name or the path of any of
// its files (data/sample8, data/sample8.tab, data/SAMPLE8.DAT), file names
// matched ignoring case, folders as given; and telling its kind from the
// files, by the table of kinds (pair_kinds.h): a .jty beside the .tab is a
// JTY pair; a DAT file's first word tells the rest.
#ifndef PIXDUMP_PAIR_FILES_H
#define PIXDUMP_PAIR_FILES_H

#include <string>

#include "tools/pixdump/pair/pair_kinds.h"

namespace pixdump {

struct PairFiles {
    std::string base;                   // the pair's base name as typed, without an extension
    std::string tab;                    // the TAB file's path, as found
    std::string pixel;                  // the DAT or JTY file's path, as found
    PairKind kind = PairKind::Unknown;  // the kind chosen or named by the pixel file's extension, else its bytes'
};

// The name of a file beside the pair: base + extension, as found ignoring
// case; base + extension itself when nothing matches.
//   0 found; 1 not found or two names match (reported as a file that cannot be read)
int find_pair_file(const std::string& base, const char* extension, std::string* path);

// Results of find_pair.
enum class FindResult {
    Found,
    Missing,  // the TAB or its pixel file is not there (reported): exit code 1
    Usage,    // both a DAT and a JTY file and no kind chosen (reported): exit code 2
};

// Finds the pair's TAB and pixel file. `kind` is the one the user chose, or
// PairKind::Unknown.
FindResult find_pair(const std::string& argument, PairKind kind, PairFiles* files);

}  // namespace pixdump

#endif
