// pixdump4: every picture of a 4bpp TAB/DAT pair as a BMP file, read entry
// by entry from the open TAB and DAT streams.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/bmp.h"
#include "common/byteorder.h"
#include "common/files.h"
#include "common/rnc.h"
#include "common/stdio_file.h"
#include "common/tool_stages.h"
#include "tools/pixdump4/walk4.h"

namespace {

// Opens an input of the run, or says "Can't open <what> file <name>.", as
// for a pipe, a device or a folder, which are refused before they are read
// or waited for; warns when it begins with the RNC signature (`kind` names
// it there). The walk and its report hold lengths and offsets as signed
// 32-bit values: a `measured` file of 2^31 bytes or more is refused as one
// that cannot be opened.
StdioFile open_stage_file(const std::string& name, const char* what, const char* kind, bool measured)
{
    StdioFile file = open_regular_input(name.c_str());
    if (file && measured) {
        const int64_t length = file_length_opened64(file.get());
        if (length < 0 || length > INT32_MAX)
            file.reset();
    }
    if (!file) {
        printf("Can't open %s file %s.\n", what, name.c_str());
        return file;
    }
    if (rnc_compressed_file(file.get())) {
        printf("WARNING: %s file seems to be RNC-compressed!\n", kind);
        printf("         Decompress it first with DESQUISH!\n");
    }
    return file;
}

// Writes each picture as it comes, a picture of no pixels as a BMP file
// without pixels; a file that cannot be written ends the program.
struct BMP_WRITER4_SINK : PICTURE_SINK {
    std::array<unsigned char, 768> palette{};
    BMP_BUFFER buffer;  // kept across the pictures of the walk

    int want(const PAIR_ENTRY&) override { return PICTURE_DECODE | PICTURE_INDICES; }
    // The decoder writes the rows straight into the file image.
    bool indices_raster(const PAIR_ENTRY&, uint32_t width, uint32_t height, PICTURE_RASTER* raster) override
    {
        return begin_bmp_idx(buffer, int32_t(width), int32_t(height), palette.data(), 0, 1, 2, 4, raster) == BMP_OK;
    }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        if (entry.status == entry::Status::End)
            return;
        if (picture != nullptr) {
            write(entry.number, *picture);
            return;
        }
        // Empty: a file without pixels, its width raised to a multiple of 8
        // as every picture's is.
        static const unsigned char kNoPixels[1] = {0};
        ENTRY_PICTURE none;
        none.width = (uint32_t(entry.width) + 7) / 8 * 8;
        none.height = uint32_t(entry.height);
        none.indices = kNoPixels;
        PICTURE_RASTER raster;
        none.in_raster = indices_raster(entry, none.width, none.height, &raster);
        write(entry.number, none);
    }
    void write(uint32_t number, const ENTRY_PICTURE& picture)
    {
        const std::string name = picture_file_name(int32_t(number));
        if (!picture.in_raster) {
            write_bmp_idx_buffered(buffer, name.c_str(), int32_t(picture.width), int32_t(picture.height),
                                   palette.data(), picture.indices, 0, 1, 2, 4);
            return;
        }
        const int result = save_built_bmp(buffer, name.c_str());
        if (result != BMP_OK) {
            print_bmp_failure(name.c_str(), result);
            exit(1);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (const int failed = begin_tool(argc, "Zephrin Engine DAT/TAB Pair Extractor for 4bpp graphic", "pixdump4",
                                      "<datafile> <palfile>", 2))
        return failed;

    const std::string base = input_base_name(argv[1], {".tab", ".dat"});
    StdioFile tab = open_stage_file(input_file_name(base.c_str(), ".tab"), "TAB", "TAB", true);
    if (!tab)
        return 1;
    const int32_t tablength = file_length_opened(tab.get());
    const int32_t declared = tablength / 6 - 1;
    printf("The TAB file informs of %d pictures.\n", static_cast<int>(declared));
    if (int64_t{declared} * 6 + 6 != tablength)
        printf("Warning - the TAB file contains incomplete entry at end.\n");

    StdioFile dat = open_stage_file(input_file_name(base.c_str(), ".dat"), "DAT", "DAT", true);
    if (!dat)
        return 1;
    // An empty file reads its word as 65279 (two missing bytes).
    const int32_t datcount = static_cast<int32_t>(read_short_le_file(dat.get())) - 1;
    const int32_t datlength = file_length_opened(dat.get());
    if (datcount == -1) {
        printf("The DAT file informs of 4bpp content.\n");
    } else {
        printf("The DAT file informs of %d pictures with 8bpp.\n", static_cast<int>(datcount));
        printf("Warning - this is 4bpp extractor!\n");
    }

    BMP_WRITER4_SINK out;
    {
        const std::string palbase = input_base_name(argv[2], {".pal"});
        StdioFile pal = open_stage_file(input_file_name(palbase.c_str(), ".pal"), "palette", "PAL", false);
        if (!pal)
            return 1;
        // A palette file shorter than 768 bytes leaves the missing entries 0.
        const size_t got = fread(out.palette.data(), 1, out.palette.size(), pal.get());
        static_cast<void>(got);
    }

    uint32_t total = 0;
    const int end = walk_tab_4bpp(tab.get(), dat.get(), datlength, out, &total, 1);

    // The 2 stands for the DAT file's leading word.
    printf("\nExtraction complete.\n");
    printf("Processed %d of %d bytes of DAT file.\n", static_cast<int>(static_cast<int32_t>(total + 2)),
           static_cast<int>(datlength));
    const int32_t rest = static_cast<int32_t>(static_cast<uint32_t>(datlength) - total - 2);
    if (rest >= 0)
        printf("Bytes skipped: %d\n", static_cast<int>(rest));
    else
        printf("Bytes overlapping: %lld\n", -static_cast<long long>(rest));
    // Running out of memory loses pictures: that run did not succeed.
    return end == WALK4_NO_MEMORY ? 1 : 0;
}
