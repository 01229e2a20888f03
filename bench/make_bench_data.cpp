// Writes a large synthetic data set for the benchmarks: one pair of each
// format with <count> sprite-like pictures, mostly 16 to 96 pixels a side,
// some up to 255, with transparent margins and holes and a few shared offsets.
//   bench8.tab/.dat   8bpp pair     benchj.tab/.jty   JTY pair
//   bench4.tab/.dat   4bpp pair     bench.pal         palette
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

using pixfmt::IndexEntry;

// Every 250th entry shares the offset of the one before it.
template <class Encode>
void write_pair(const std::string& tab_path, const std::string& data_path, const std::vector<pixfmt::SpriteSize>& sizes,
                uint16_t word, bool jty, unsigned colours, Encode encode)
{
    pixfmt::PixelFile data(word);
    std::vector<IndexEntry> entries;
    for (uint32_t i = 0; i < sizes.size(); ++i) {
        if (i % 250 == 249) {
            entries.push_back(entries.back());
            continue;
        }
        const pixfmt::Picture picture = pixfmt::make_sprite(sizes[i].width, sizes[i].height, i, colours);
        entries.push_back({data.append(encode(picture)), picture.width, picture.height});
    }
    pixfmt::write_file(tab_path, jty ? pixfmt::jty_tab_file(entries, 0x11) : pixfmt::tab_file(entries));
    pixfmt::write_file(data_path, data.bytes());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: make_bench_data <folder> [pictures]\n");
        return 1;
    }
    const std::string dir = argv[1];
    const uint32_t count = argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20000;
    try {
        pixfmt::write_file(dir + "/bench.pal", pixfmt::sample_palette());
        const std::vector<pixfmt::SpriteSize> sizes8 = pixfmt::bench_sprite_sizes(count, false);
        const uint16_t word = static_cast<uint16_t>(count + 1);
        const auto rle = [](const pixfmt::Picture& p) { return pixfmt::encode_8bpp(p); };
        write_pair(dir + "/bench8.tab", dir + "/bench8.dat", sizes8, word, false, 256, rle);
        write_pair(dir + "/benchj.tab", dir + "/benchj.jty", sizes8, word, true, 256, rle);
        write_pair(dir + "/bench4.tab", dir + "/bench4.dat", pixfmt::bench_sprite_sizes(count, true), 0, false, 16,
                   [](const pixfmt::Picture& p) { return pixfmt::encode_4bpp(p, true); });
    } catch (const std::exception& e) {
        printf("make_bench_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
