// actordump: loads a level sprite pair with its INF group table, reports a
// group's picture range and writes the picture that the level sprite
// lookup selects for a high priest walking at angle pi in frame 0.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/tool_stages.h"
#include "picpair8/pair_tool.h"
#include "tools/actordump/levsprites.h"

namespace {

// The group number as C's strtol with base 0 reads it (0x hexadecimal, 0
// octal, else decimal; text after the number ignored, none gives 0). A
// number beyond 32 bits saturates, so the range test still refuses it.
int32_t parse_group_number(const char* text)
{
    errno = 0;
    const long long value = strtoll(text, nullptr, 0);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int failed = begin_tool(argc, "Zephrin Vantorix Level Sprites extractor", "actordump",
                                      "<datafile> <palfile> <section>", 3))
        return failed;
    std::array<unsigned char, 768> palette{};
    if (const int failed = load_palette_stage(palette.data(), argv[2]))
        return failed;

    printf("Loading INF ...");
    const std::string base = input_base_name(argv[1], {".inf", ".tab", ".dat"});
    const std::string inffname = input_file_name(base.c_str(), ".inf");
    LEVSPRITESINF levsprinf;
    const int infresult = read_levsprites_inf(&levsprinf, inffname.c_str());
    if (infresult == 1) {
        printf("\nError - Cannot open INF file: %s\n", inffname.c_str());
        return 31;
    }
    if (infresult != 0) {
        printf("\nError - Loading INF file %s returned fail code %d\n", inffname.c_str(), infresult);
        return 39;
    }
    printf("Done.\n");
    printf("Found %lu groups.\n", static_cast<unsigned long>(levsprinf.count));

    const int32_t extr_group = parse_group_number(argv[3]);

    // The whole pair is loaded and decoded before the group number is tested.
    const std::string tabfname = input_file_name(base.c_str(), ".tab");
    const std::string datfname = input_file_name(base.c_str(), ".dat");
    IMAGELIST images;
    if (const int failed = create_images_dattab_idx(&images, datfname.c_str(), tabfname.c_str(), 1))
        return failed;

    if (extr_group < 0 || uint32_t(extr_group) >= levsprinf.count) {
        printf("Cannot extract group %d, because there are only %lu groups.\n", static_cast<int>(extr_group),
               static_cast<unsigned long>(levsprinf.count));
        printf("Exiting.\n");
        return 2;
    }
    const uint32_t picstart = levsprinf.groups[size_t(extr_group)];
    uint32_t picend = levsprinf.groups[size_t(extr_group) + 1];
    if (images.count < picend)
        picend = images.count;
    printf("Extracting images from group %d into bitmaps (%lu...%lu)...", static_cast<int>(extr_group),
           static_cast<unsigned long>(picstart), static_cast<unsigned long>(uint32_t(picend - 1)));

    // The single-precision value nearest to pi: direction 0 without flip.
    LEVSPRITE_GETDATA sprite;
    get_levsprite(&sprite, &levsprinf, LEVSPR_HIGHPRIEST, 3.14159274f, LSSTA_WALKING, LSFL_CARRY_GUN, 0);
    const uint32_t picnum = sprite.main_num;
    if (picnum < images.count) {
        BMP_BUFFER buffer;
        write_listed_picture(buffer, &images, picnum, palette.data());
    } else {
        printf("\nPicture %lu is not in the pair of %lu pictures; no file written.\n",
               static_cast<unsigned long>(picnum), static_cast<unsigned long>(images.count));
    }
    printf("completed.\n");
    return 0;
}
