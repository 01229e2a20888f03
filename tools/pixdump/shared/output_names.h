// The names extract writes: picNNNN.png (or .bmp) and picNNNN.mask.png,
// zero-padded to 4 digits or to the digits of the pair's largest entry
// number, whichever is wider, so that they sort; and the check that none of
// them is there already.
#ifndef PIXDUMP_OUTPUT_NAMES_H
#define PIXDUMP_OUTPUT_NAMES_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pixdump {

// The digits of the names of a pair of `count` entries.
int name_digits(uint32_t count);

// "pic" + the number in `digits` digits + `suffix` (".png", ".mask.png", ".bmp").
std::string picture_name(uint32_t number, int digits, const char* suffix);

// `dir` joined with `name`; `name` alone for the current folder ".".
std::string output_path(const std::string& dir, const std::string& name);

// A folder as messages name it: "." for the current folder (an empty `dir`).
std::string where(const std::string& dir);

// Makes the folder and those above it that are missing.
//   0 there; 1 cannot be made (reported with the system's reason)
int make_output_folder(const std::string& dir);

// The names in `dir` that end in `suffix`, into *names; on Windows in lower
// case, as its file systems ignore case. A hint only, never the proof that
// a name is free (a folder may be written and not listed).
//   true listed; false the folder cannot be listed (*names empty)
bool list_names_ending(const std::string& dir, const std::string& suffix, std::set<std::string>* names);

// Whether the name is free, asked of the name itself (lstat), never of a
// folder listing, where the name is the one the writer takes (output_name:
// a file there of the name in other letter cases is taken and named); says
// why when it is not:
//   "<path>: already exists: use --force to replace it", or
//   "<path>: cannot be checked: <reason>" (a name that cannot be checked is
//   treated as taken).
// With `device_allowed` (an output that is one file) a device or pipe under
// the name counts as free: it is written through, never replaced.
//   true free; false taken or not checkable (said)
bool name_is_free(const std::string& path, bool device_allowed = false);

// name_is_free for each of the outputs of a run, in order, until one is
// not; with `force` every name is free (the writer replaces what is there).
//   true all free; false one taken or not checkable (said)
bool names_are_free(const std::vector<std::string>& paths, bool force, bool device_allowed = false);

// The names of `dir` that hold a capital letter, in lower case, into
// *names: where one of the lower-case names an extraction writes is among
// them, the writer's lookup (output_name) finds the file it is, which
// otherwise would take a listing of the folder for each file.
//   true listed; false the folder cannot be listed (*names empty)
bool list_names_in_capitals(const std::string& dir, std::set<std::string>* names);

// The path a file `name` (lower case) of an extraction in `dir` is written
// under, into *path: output_path, or, where `capitals` (list_names_in_capitals;
// null: none) holds the name, the file of the name in another letter case.
//   OUTPUT_OK; OUTPUT_AMBIGUOUS (*path as output_path gives it)
int run_file_path(const std::string& dir, const std::string& name, const std::set<std::string>* capitals,
                  std::string* path);

// Whether `name` is among `names` (ignoring case on Windows).
bool name_taken(const std::set<std::string>& names, const std::string& name);

}  // namespace pixdump

#endif
