// Writes the level sprite pair of the animation checks into a folder:
// level.tab, level.dat, level.inf, level.pal. Its groups each expose one
// fault:
//   group 0  5 pictures: too short for the pickers
//   group 1  36 pictures of many sizes (odd and even differences, so the
//            anchor and the mirror show), asymmetric, drawing index 0: one
//            transparent index serves every frame, and it is not 0
//   group 2  36 pictures whose frames draw all 256 indices between them but
//            not each (per-frame transparency), and one (its picture 32,
//            dropping view 0) that draws all 256 itself
//   group 3  36 pictures, its picture 7 an entry past the DAT file's end
//            (skipped: its frames are empty); the table's last group, which
//            runs to 65535 and is cut to the pair's 113 entries
//   group 4  starts at the pair's end: no pictures
// Exit codes: 0 written, 1 a file could not be written.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "testdata/builders.h"

namespace {

using pixfmt::Picture;

// Sizes 3 to 9 wide and 4 to 8 tall, drawing 0, 1 and 2, with a diagonal
// pattern of transparent pixels: no picture is its own mirror image.
Picture plain_picture(uint32_t i)
{
    Picture p(3 + i % 7, 4 + i % 5);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            if ((x + 2 * y + i) % 5 != 0)
                p.set(x, y, static_cast<unsigned char>((x + 2 * y + i) % 3));
    return p;
}

// `count` consecutive indices from `first` (255 at most), left to right and
// top to bottom, in a picture of `width` x `height`; the pixels after them
// are transparent.
Picture run_of_indices(uint32_t width, uint32_t height, uint32_t first, uint32_t count)
{
    Picture p(width, height);
    for (uint32_t n = 0; n < count && n < width * height; ++n)
        p.set(n % width, n / width, static_cast<unsigned char>(first + n > 255 ? 255 : first + n));
    return p;
}

// The six walking frames of a direction draw 43 indices each, 0 to 255
// between them; the three dropping frames of a view 86 each; picture 32
// draws all 256 and 16 transparent pixels after them.
Picture colourful_picture(uint32_t i)
{
    if (i < 30)
        return run_of_indices(8, 6, (i % 6) * 43, 43);
    if (i == 32)
        return run_of_indices(17, 16, 0, 256);
    return run_of_indices(10, 9, ((i - 30) % 3) * 86, 86);
}

int write_fixture(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < 5; ++i)
        pictures.push_back(plain_picture(i + 100));
    for (uint32_t i = 0; i < 36; ++i)
        pictures.push_back(plain_picture(i));
    for (uint32_t i = 0; i < 36; ++i)
        pictures.push_back(colourful_picture(i));
    for (uint32_t i = 0; i < 36; ++i)
        pictures.push_back(plain_picture(i + 3));
    const std::vector<uint32_t> starts = {5, 41, 77, 113};
    const size_t skipped = 77 + 7;

    pixfmt::PixelFile dat(static_cast<uint16_t>(pictures.size() + 1));
    std::vector<pixfmt::IndexEntry> entries;
    for (size_t n = 0; n < pictures.size(); ++n) {
        const uint32_t offset = n == skipped ? 0x7FFFFFF0u : dat.append(pixfmt::encode_8bpp(pictures[n]));
        entries.push_back({offset, pictures[n].width, pictures[n].height});
    }
    pixfmt::write_file(dir + "/level.tab", pixfmt::tab_file(entries));
    pixfmt::write_file(dir + "/level.dat", dat.bytes());
    pixfmt::write_file(dir + "/level.inf", pixfmt::inf_file(starts));
    pixfmt::write_file(dir + "/level.pal", pixfmt::sample_palette());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: animate_fixture <folder>\n");
        return 1;
    }
    try {
        return write_fixture(argv[1]);
    } catch (const std::exception& e) {
        fprintf(stderr, "animate_fixture: %s\n", e.what());
        return 1;
    }
}
