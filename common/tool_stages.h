// What the four programs share: banner, usage text, names built from the
// command line, and the palette stage of the three 8bpp programs.
#ifndef COMMON_TOOL_STAGES_H
#define COMMON_TOOL_STAGES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// "\n<title>" and the rule of 31 dashes.
void print_banner(const char* title);

// The usage text; `arguments` follows the program name, e.g. "<datafile> <palfile>".
void print_usage(const char* program, const char* arguments);

// The start of every program: the banner, then the usage text when fewer
// than `needed` arguments follow the program name. On POSIX systems a
// reader of the console output that goes away (`| head -1`) no longer ends
// the program: the pictures are the work, the console lines only a report,
// and writing them then fails quietly.
//   0 go on   1 too few arguments (the exit code)
int begin_tool(int argc, const char* title, const char* program, const char* arguments, int needed);

// The base name that a program builds its input names from, given the
// argument and every extension the program appends to it: the argument as
// typed when a file is found (common/name_lookup.h) for any of those names;
// otherwise, when it ends in one of the extensions in any letter case, the
// argument without it ("sample8.TAB" gives "sample8"); otherwise as typed.
std::string input_base_name(const char* argument, std::initializer_list<const char*> extensions);
// The same over extensions a table gives.
std::string input_base_name(const char* argument, const std::vector<const char*>& extensions);

// The base name exactly as typed with `extension` (".tab") appended; any length.
// The name is opened ignoring letter case when it does not exist as built.
std::string input_file_name(const char* base, const char* extension);

// "pic%0*d.bmp" with a field width of 4: pic0000.bmp ... pic9999.bmp, pic10000.bmp.
std::string picture_file_name(int32_t picnum);

// "Loading palette ..." and 256 colours from "<base>.pal", then "Done.\n";
// `argument` gives the base as input_base_name does. The file is read as a
// stream and may be a pipe.
// Returns the exit code of a failure, having printed its message:
//   0 loaded, 11 cannot open, 12 too short, 19 any other loader code
int load_palette_stage(unsigned char* palette, const char* argument);

#endif
