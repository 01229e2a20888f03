// Writes one BMP file of every kind the programs and the library write, with
// a JSON file of what each must hold, for a reader that is not ours to check:
// 8-bit files of odd and even widths (rows padded or not), and 24-bit files.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

void json_list(FILE* out, const std::vector<int>& values)
{
    fputc('[', out);
    for (size_t i = 0; i < values.size(); ++i)
        fprintf(out, i == 0 ? "%d" : ",%d", values[i]);
    fputc(']', out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: bmp_kinds <folder>\n");
        return 1;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    // Components above 63 wrap when multiplied by 4.
    pixfmt::Bytes pal = pixfmt::sample_palette();
    pal[3 * 7] = 64;
    pal[3 * 7 + 1] = 200;
    std::vector<int> colours;
    for (int i = 0; i < 768; ++i)
        colours.push_back((pal[size_t(i)] * 4) & 0xFF);

    FILE* out = fopen((dir + "/expected.json").c_str(), "w");
    if (out == nullptr)
        return 1;
    fprintf(out, "[\n");
    bool first = true;
    const int sizes8[][2] = {{5, 3}, {6, 2}, {4, 4}, {1, 1}, {7, 9}, {255, 7}, {33, 17}};
    int seed = 1;
    for (const auto& size : sizes8) {
        const pixfmt::Picture picture = pixfmt::make_sprite(uint32_t(size[0]), uint32_t(size[1]), uint32_t(seed++));
        std::vector<unsigned char> pixels = picture.index;
        pixels[0] = 7;  // the wrapped colour, top-left: shows row order too
        const std::string name = "idx_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".bmp";
        write_bmp_idx((dir + "/" + name).c_str(), size[0], size[1], pal.data(), pixels.data(), 0, 1, 2, 4);
        fprintf(out, "%s{\"file\":\"%s\",\"mode\":\"P\",\"width\":%d,\"height\":%d,\"palette\":", first ? "" : ",\n",
                name.c_str(), size[0], size[1]);
        json_list(out, colours);
        fprintf(out, ",\"pixels\":");
        json_list(out, std::vector<int>(pixels.begin(), pixels.end()));
        fprintf(out, "}");
        first = false;
    }
    const int sizes24[][2] = {{1, 1}, {3, 2}, {4, 3}, {5, 5}};
    for (const auto& size : sizes24) {
        std::vector<unsigned char> bgr(size_t(3) * size[0] * size[1]);
        std::vector<int> rgb;
        for (size_t i = 0; i < bgr.size() / 3; ++i) {
            bgr[3 * i] = static_cast<unsigned char>(10 + i);     // blue
            bgr[3 * i + 1] = static_cast<unsigned char>(100);    // green
            bgr[3 * i + 2] = static_cast<unsigned char>(250 - i);  // red
            rgb.insert(rgb.end(), {bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]});
        }
        const std::string name = "rgb_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".bmp";
        write_bmp_24b((dir + "/" + name).c_str(), size[0], size[1], bgr.data());
        fprintf(out, ",\n{\"file\":\"%s\",\"mode\":\"RGB\",\"width\":%d,\"height\":%d,\"pixels\":", name.c_str(),
                size[0], size[1]);
        json_list(out, rgb);
        fprintf(out, "}");
    }
    fprintf(out, "\n]\n");
    return fclose(out) == 0 ? 0 : 1;
}
