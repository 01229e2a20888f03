// actordump: loads a level sprite pair with its INF group table, reports a
// group's picture range and writes the picture that the level sprite
// lookup selects for a high priest walking at angle pi in frame 0.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/load_stage.h"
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

// Every picture is decoded for the report; only the selected one keeps its
// indices, the others are only measured.
struct SELECTED_PICTURE_SINK : PICTURE_SINK {
    uint32_t selected = 0;
    IMAGEITEM picture;  // its decoded indices; 0 x 0 when skipped or without memory
    bool no_memory = false;

    explicit SELECTED_PICTURE_SINK(uint32_t picnum) : selected(picnum) {}
    int want(const PAIR_ENTRY& entry) override
    {
        return entry.number == selected ? PICTURE_DECODE | PICTURE_INDICES : PICTURE_DECODE;
    }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* p) override
    {
        if (entry.number != selected)
            return;
        no_memory = entry.status == entry::Status::NoMemory;
        if (p != nullptr) {
            picture.width = p->width;
            picture.height = p->height;
            picture.data = std::move(*p->indices_buffer);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (const int failed = begin_tool(argc, "Zephrin Vantorix Level Sprites extractor", "actordump",
                                      "<datafile> <palfile> <section>", 3))
        return failed;
    std::array<unsigned char, 768> palette{};
    if (const int failed = load_palette_stage(palette.data(), argv[2]))
        return failed;

    const std::string base = input_base_name(argv[1], {".inf", ".tab", ".dat"});
    const std::string inffname = input_file_name(base.c_str(), ".inf");
    LEVSPRITESINF levsprinf;
    announce_load_stage(kInfStage, 1);
    if (const int failed =
            end_load_stage(kInfStage, inffname.c_str(), read_levsprites_inf(&levsprinf, inffname.c_str()), 1))
        return failed;
    printf("Found %lu groups.\n", static_cast<unsigned long>(levsprinf.count));

    const int32_t extr_group = parse_group_number(argv[3]);

    // The lookup does not look at the pictures, so the one it selects is
    // known before they are decoded. The single-precision value nearest to
    // pi: direction 0 without flip.
    LEVSPRITE_GETDATA sprite;
    get_levsprite(&sprite, &levsprinf, LEVSPR_HIGHPRIEST, 3.14159274f, LSSTA_WALKING, LSFL_CARRY_GUN, 0);
    const uint32_t picnum = sprite.main_num;

    // The whole pair is decoded and reported before the group number is tested.
    const std::string tabfname = input_file_name(base.c_str(), ".tab");
    const std::string datfname = input_file_name(base.c_str(), ".dat");
    SELECTED_PICTURE_SINK sink(picnum);
    PAIR_SUMMARY summary;
    if (const int failed = run_pair_driver(kDatPair, datfname.c_str(), tabfname.c_str(), 1, sink, &summary))
        return failed;

    if (extr_group < 0 || uint32_t(extr_group) >= levsprinf.count) {
        printf("Cannot extract group %d, because there are only %lu groups.\n", static_cast<int>(extr_group),
               static_cast<unsigned long>(levsprinf.count));
        printf("Exiting.\n");
        return 2;
    }
    const uint32_t picstart = levsprinf.groups[size_t(extr_group)];
    uint32_t picend = levsprinf.groups[size_t(extr_group) + 1];
    if (summary.count < picend)
        picend = summary.count;
    printf("Extracting images from group %d into bitmaps (%lu...%lu)...", static_cast<int>(extr_group),
           static_cast<unsigned long>(picstart), static_cast<unsigned long>(uint32_t(picend - 1)));

    if (picnum >= summary.count) {
        printf("\nPicture %lu is not in the pair of %lu pictures; no file written.\n",
               static_cast<unsigned long>(picnum), static_cast<unsigned long>(summary.count));
    } else {
        BMP_BUFFER buffer;
        ENTRY_PICTURE kept;
        kept.width = sink.picture.width;
        kept.height = sink.picture.height;
        kept.indices = sink.picture.data.empty() ? nullptr : sink.picture.data.data();
        const int written = write_picture_file(buffer, picnum, kept, palette.data());
        if (written == BMP_NO_MEMORY)
            return 1;
        if (written != BMP_OK) {
            print_bmp_failure(picture_file_name(static_cast<int32_t>(picnum)).c_str(), written);
            return 1;
        }
    }
    printf("completed.\n");
    return sink.no_memory ? 1 : 0;
}
