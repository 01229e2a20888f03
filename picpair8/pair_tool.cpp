/*
 * Turns the pictures of an index and pixel file pair into BMP files while the pair is being
 * decoded. run_pair_tool loads the palette first, because the sink needs it for each file, then
 * lets the driver feed the sink. Rows go straight into the sink's BMP buffer when indices_raster
 * succeeds; otherwise take builds the file from the decoded indices. Since take returns nothing,
 * failures stay in the sink until finish_writing turns them into the exit code.
 */
#include "picpair8/pair_tool.h"

#include <array>
#include <cstdio>

#include "common/tool_stages.h"

int write_picture_file(BMP_BUFFER& buffer, uint32_t picnum, const ENTRY_PICTURE& picture, const unsigned char* palette)
{
    if (uint64_t{picture.width} * picture.height == 0 || picture.indices == nullptr)
        return BMP_OK;
    // The PAL order is red, green, blue; 4 turns 6-bit components into 8-bit ones.
    const int result = save_bmp_idx(buffer, picture_file_name(static_cast<int32_t>(picnum)).c_str(),
                                    static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height), palette,
                                    picture.indices, 0, 1, 2, 4);
    // The size in the message counts rows padded to 4 bytes: a 5 x 3 picture has 8-byte rows and
    // reports 1078 + 24 = 1102.
    if (result == BMP_NO_MEMORY)
        report_no_memory(1078 + uint64_t{picture.height} * ((picture.width + 3) / 4 * 4));
    return result;
}

int BMP_WRITER_SINK::want(const PAIR_ENTRY&)
{
    // After a failed file nothing more is written: the rest is only reported.
    return failure == BMP_OK ? PICTURE_DECODE | PICTURE_INDICES : PICTURE_DECODE;
}

bool BMP_WRITER_SINK::indices_raster(const PAIR_ENTRY&, uint32_t width, uint32_t height, PICTURE_RASTER* raster)
{
    // When the file image cannot be had here, the driver's buffer is used
    // and take() reports it.
    return begin_bmp_idx(buffer, static_cast<int32_t>(width), static_cast<int32_t>(height), palette, 0, 1, 2, 4,
                         raster) == BMP_OK;
}

void BMP_WRITER_SINK::take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture)
{
    if (entry.status == entry::Status::NoMemory) {
        ++no_memory;
        return;
    }
    if (failure != BMP_OK || picture == nullptr)
        return;
    // With in_raster set the pixel rows already lie in `buffer`, so only the saving under the
    // picture's name remains.
    const int result = picture->in_raster
                           ? save_built_bmp(buffer, picture_file_name(static_cast<int32_t>(entry.number)).c_str())
                           : write_picture_file(buffer, entry.number, *picture, palette);
    // Lack of memory is counted and later pictures are still tried; any other failure is kept and
    // stops the writing.
    if (result == BMP_NO_MEMORY) {
        ++no_memory;
    } else if (result != BMP_OK) {
        failure = result;
        failed_name = picture_file_name(static_cast<int32_t>(entry.number));
    }
}

int finish_writing(const BMP_WRITER_SINK& sink)
{
    if (sink.failure != BMP_OK) {
        print_bmp_failure(sink.failed_name.c_str(), sink.failure);
        return 1;
    }
    printf("completed.\n");
    return sink.no_memory != 0 ? 1 : 0;
}

int run_pair_tool(int argc, char** argv, const PAIR_TOOL& tool)
{
    if (const int failed = begin_tool(argc, tool.banner, tool.program, "<datafile> <palfile>", 2))
        return failed;
    std::array<unsigned char, 768> palette{};
    if (const int failed = load_palette_stage(palette.data(), argv[2]))
        return failed;
    const std::string base = input_base_name(argv[1], {".tab", tool.format->pixel_ext});
    const std::string tabfname = input_file_name(base.c_str(), ".tab");
    const std::string pixfname = input_file_name(base.c_str(), tool.format->pixel_ext);
    // The sink keeps only a pointer, so `palette` must outlive it.
    BMP_WRITER_SINK sink(palette.data());
    PAIR_SUMMARY summary;
    if (const int failed = run_pair_driver(*tool.format, pixfname.c_str(), tabfname.c_str(), 1, sink, &summary))
        return failed;
    printf("Extracting images into bitmaps...");
    return finish_writing(sink);
}
