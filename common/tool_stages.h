// What the four programs share: banner, usage text, names built from the
// command line, and the palette stage of the three 8bpp programs.
#ifndef COMMON_TOOL_STAGES_H
#define COMMON_TOOL_STAGES_H

#include <cstdint>
#include <string>

// "\n<title>" and the rule of 31 dashes.
void print_banner(const char* title);

// The usage text; `arguments` follows the program name, e.g. "<datafile> <palfile>".
void print_usage(const char* program, const char* arguments);

// The start of every program: the banner, then the usage text when fewer
// than `needed` arguments follow the program name.
//   0 go on   1 too few arguments (the exit code)
int begin_tool(int argc, const char* title, const char* program, const char* arguments, int needed);

// The base name exactly as typed with `extension` (".tab") appended; any length.
std::string input_file_name(const char* base, const char* extension);

// "pic%0*d.bmp" with a field width of 4: pic0000.bmp ... pic9999.bmp, pic10000.bmp.
std::string picture_file_name(int32_t picnum);

// "Loading palette ..." and 256 colours from "<base>.pal", then "Done.\n".
// Returns the exit code of a failure, having printed its message:
//   0 loaded, 11 cannot open, 12 too short, 19 any other loader code
int load_palette_stage(unsigned char* palette, const char* base);

#endif
