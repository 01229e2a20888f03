// Finding an input file whose name differs in letter case from the one a
// program builds: files copied from a game disc are often SAMPLE8.TAB where
// the program asks for sample8.tab, and the system the data come from ignored
// case. Only the last part of the name is looked up; the folder is taken as
// written. Letters are compared as ASCII: A to Z match a to z, every other
// byte matches only itself.
#ifndef COMMON_NAME_LOOKUP_H
#define COMMON_NAME_LOOKUP_H

#include <string>

enum FileLookup : int {
    FILE_LOOKUP_NONE = 0,    // nothing of that name in any case (or the folder cannot be read)
    FILE_LOOKUP_EXACT,       // the name exists as written
    FILE_LOOKUP_OTHER_CASE,  // it does not, and exactly one entry of its folder matches it ignoring case
    FILE_LOOKUP_AMBIGUOUS,   // it does not, and two or more entries match it ignoring case
};

// Looks for the file `wanted` (a path) and returns a FileLookup. *found is
// the path to open: the matching entry for FILE_LOOKUP_OTHER_CASE (in the
// folder as `wanted` writes it), `wanted` itself for every other result, so
// that opening it fails or succeeds exactly as opening `wanted` does.
int find_input_file(const std::string& wanted, std::string* found);

// True when the two names are equal with ASCII letters compared ignoring case.
bool names_equal_ignoring_case(const std::string& a, const std::string& b);

// True when `name` ends in `suffix`, ASCII letters compared ignoring case.
bool ends_with_ignoring_case(const std::string& name, const std::string& suffix);

#endif
