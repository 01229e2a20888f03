#include "common/tool_stages.h"

#include <cstdio>

#include "common/load_stage.h"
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
    print_banner(title);
    if (argc - 1 < needed) {
        print_usage(program, arguments);
        return 1;
    }
    return 0;
}

std::string input_file_name(const char* base, const char* extension)
{
    return std::string(base) + extension;
}

std::string picture_file_name(int32_t picnum)
{
    char name[24];
    snprintf(name, sizeof name, "pic%0*d.bmp", 4, static_cast<int>(picnum));
    return name;
}

int load_palette_stage(unsigned char* palette, const char* base)
{
    announce_load_stage(kPaletteStage, 1);
    const std::string fname = input_file_name(base, ".pal");
    const int32_t result = read_palette_rgb(palette, fname.c_str(), kPaletteStage.colours);
    return end_load_stage(kPaletteStage, fname.c_str(), result, 1);
}
