/*
 * Carries a command-line tool from its banner and argument check to the names of its files. A
 * typed argument is reduced to a base name, to which extensions are then appended; the palette
 * stage chains both steps before reading. Only the SIGPIPE setting outlasts a call.
 */
#include "common/tool_stages.h"

#include <csignal>
#include <cstdio>

#include "common/load_stage.h"
#include "common/name_lookup.h"
#include "common/palette.h"

void print_banner(const char* title)
{
    printf("\n%s", title);
    printf("\n-------------------------------\n");
}

void print_usage(const char* program, const char* arguments)
{
    printf("Not enought parameters.\n");
    printf("Usage:\n");
    printf("  %s %s\n", program, arguments);
    printf("Output: pic????.bmp\n");
}

int begin_tool(int argc, const char* title, const char* program, const char* arguments, int needed)
{
#ifndef _WIN32
    // Set before the banner, the first write that could raise the signal.
    signal(SIGPIPE, SIG_IGN);
#endif
    print_banner(title);
    if (argc - 1 < needed) {
        print_usage(program, arguments);
        return 1;
    }
    return 0;
}

std::string input_base_name(const char* argument, std::initializer_list<const char*> extensions)
{
    // The explicit vector selects the other overload; passing the list itself would recurse
    // endlessly.
    return input_base_name(argument, std::vector<const char*>(extensions));
}

std::string input_base_name(const char* argument, const std::vector<const char*>& extensions)
{
    const std::string typed = argument;
    std::string found;
    for (const char* extension : extensions) {
        // An ambiguous match counts as found too. With "a.pal.pal" present, "a.pal" stays whole.
        if (find_input_file(typed + extension, &found) != FILE_LOOKUP_NONE)
            return typed;
    }
    for (const char* extension : extensions) {
        if (ends_with_ignoring_case(typed, extension))
            return typed.substr(0, typed.size() - std::string(extension).size());
    }
    return typed;
}

std::string input_file_name(const char* base, const char* extension)
{
    return std::string(base) + extension;
}

std::string picture_file_name(int32_t picnum)
{
    // The longest int32_t takes 11 characters, so 19 bytes with the terminator suffice.
    char name[24];
    snprintf(name, sizeof name, "pic%0*d.bmp", 4, static_cast<int>(picnum));
    return name;
}

int load_palette_stage(unsigned char* palette, const char* argument)
{
    announce_load_stage(kPaletteStage, 1);
    const std::string fname = input_file_name(input_base_name(argument, {".pal"}).c_str(), ".pal");
    const int32_t result = read_palette_rgb(palette, fname.c_str(), kPaletteStage.colours);
    return end_load_stage(kPaletteStage, fname.c_str(), result, 1);
}
