#include "picpair8/pair_tool.h"

#include <array>
#include <cstdio>
#include <string>

#include "common/tool_stages.h"

void write_listed_picture(BMP_BUFFER& buffer, const IMAGELIST* images, uint32_t picnum, const unsigned char* palette)
{
    const IMAGEITEM& item = images->items[picnum];
    if (uint64_t{item.width} * item.height == 0 || item.data.empty())
        return;
    // The PAL order is red, green, blue; 4 turns 6-bit components into 8-bit ones.
    write_bmp_idx_buffered(buffer, picture_file_name(static_cast<int32_t>(picnum)).c_str(),
                           static_cast<int32_t>(item.width), static_cast<int32_t>(item.height), palette,
                           item.data.data(), 0, 1, 2, 4);
}

void write_image_list(const IMAGELIST* images, const unsigned char* palette)
{
    BMP_BUFFER buffer;
    for (uint32_t picnum = 0; picnum < images->count; ++picnum)
        write_listed_picture(buffer, images, picnum, palette);
}

int run_pair_tool(int argc, char** argv, const PAIR_TOOL& tool)
{
    if (const int failed = begin_tool(argc, tool.banner, tool.program, "<datafile> <palfile>", 2))
        return failed;
    std::array<unsigned char, 768> palette{};
    if (const int failed = load_palette_stage(palette.data(), argv[2]))
        return failed;
    const std::string base = input_base_name(argv[1], {".tab", tool.pixel_ext});
    const std::string tabfname = input_file_name(base.c_str(), ".tab");
    const std::string pixfname = input_file_name(base.c_str(), tool.pixel_ext);
    IMAGELIST images;
    if (const int failed = tool.driver(&images, pixfname.c_str(), tabfname.c_str(), 1))
        return failed;
    printf("Extracting images into bitmaps...");
    write_image_list(&images, palette.data());
    printf("completed.\n");
    free_dattab_images(&images);
    return 0;
}
