// The names extract writes: picNNNN.png (or .bmp) and picNNNN.mask.png,
// zero-padded to 4 digits or to the digits of the pair's largest entry
// number, whichever is wider, so that they sort; and the check that none of
// them is there already.
#ifndef PIXDUMP_OUTPUT_NAMES_H
#define PIXDUMP_OUTPUT_NAMES_H

#include <cstdint>
#include <set>
#include <string>

// The digits of the names of a pair of `count` entries.
int name_digits(uint32_t count);

// "pic" + the number in `digits` digits + `suffix` (".png", ".mask.png", ".bmp").
std::string picture_name(uint32_t number, int digits, const char* suffix);

// `dir` joined with `name`; `name` alone for the current folder ".".
std::string output_path(const std::string& dir, const std::string& name);

// Makes the folder and those above it that are missing.
//   0 there; 1 cannot be made (reported with the system's reason)
int make_output_folder(const std::string& dir);

// The names in `dir` (none when it cannot be read), for the conflict
// check; on Windows in lower case, as its file systems ignore case.
std::set<std::string> names_in_folder(const std::string& dir);

// Whether `name` is among `names` (ignoring case on Windows).
bool name_taken(const std::set<std::string>& names, const std::string& name);

#endif
