// The I/O floor of a tool: the same file I/O as the tool and no decoding.
// It reads the same input the same way, creates the same BMP files with the
// same sizes (written at once through the tools' own output writer, so with
// the same system calls) and prints a line per picture; the difference in
// cost to the tool is decoding and BMP building.
//   io_floor 8|j <datafile>      an 8bpp or JTY pair: both files read whole
//   io_floor 4 <datafile>        a 4bpp pair: the TAB entry by entry, each
//                                picture's bytes read from the DAT stream
//                                in one read
//   io_floor 8|j|4 <datafile> replace
//                                the same, each file made as pixdump makes it:
//                                under a temporary name, renamed into place
//                                (common/output_file.h, OUTPUT_REPLACE)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "common/output_file.h"

namespace {

uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

ByteBuffer read_whole(const std::string& name)
{
    ByteBuffer bytes;
    FILE* fp = fopen(name.c_str(), "rb");
    if (fp == nullptr)
        return bytes;
    fseek(fp, 0, SEEK_END);
    bytes.resize(size_t(ftell(fp)));
    fseek(fp, 0, SEEK_SET);
    if (fread(bytes.data(), 1, bytes.size(), fp) != bytes.size())
        bytes.clear();
    fclose(fp);
    return bytes;
}

// `replace`: the file is made as pixdump makes it, else at once under its name.
void write_sized(int picnum, uint32_t width, uint32_t height, std::vector<unsigned char>& image, bool replace)
{
    char name[24];
    snprintf(name, sizeof name, "pic%0*d.bmp", 4, picnum);
    const size_t size = 1078 + size_t(height) * ((width + 3) / 4 * 4);
    image.assign(size, 0);
    save_output_file(name, image.data(), image.size(), replace ? OUTPUT_REPLACE : OUTPUT_IN_PLACE, nullptr);
}

int floor_8bpp(const std::string& base, bool jty, bool replace)
{
    const ByteBuffer tab = read_whole(base + ".tab");
    const ByteBuffer dat = read_whole(base + (jty ? ".jty" : ".dat"));
    const size_t entry = jty ? 16 : 6;
    const size_t first = jty ? 0 : 6;
    std::vector<unsigned char> image;
    for (size_t at = first, k = 0; at + entry <= tab.size(); at += entry, ++k) {
        const uint32_t offset = le32(&tab[at]);
        printf("\rPreparing picture%6lu from %06lx, %ux%u...", static_cast<unsigned long>(k),
               static_cast<unsigned long>(offset), tab[at + 4], tab[at + 5]);
        if (offset < dat.size() && tab[at + 4] != 0 && tab[at + 5] != 0)
            write_sized(int(k), tab[at + 4], tab[at + 5], image, replace);
    }
    printf("\rdone\n");
    return 0;
}

int floor_4bpp(const std::string& base, bool replace)
{
    FILE* tab = fopen((base + ".tab").c_str(), "rb");
    FILE* dat = fopen((base + ".dat").c_str(), "rb");
    if (tab == nullptr || dat == nullptr)
        return 1;
    fseek(dat, 0, SEEK_END);
    const long datlength = ftell(dat);
    unsigned char entry[6];
    std::vector<unsigned char> chunks(5 * 32 * 255);
    std::vector<unsigned char> image;
    if (fread(entry, 1, 6, tab) != 6)
        return 0;
    for (int k = 0; fread(entry, 1, 6, tab) == 6; ++k) {
        printf("\rExtracting: picture number %*d", 4, k);
        const uint32_t offset = le32(entry);
        if (long(offset) >= datlength)
            break;
        const uint32_t width = (entry[4] + 7) / 8 * 8;
        const uint32_t height = entry[5];
        printf(" (%*d x%*d, 4bpp)", 3, entry[4], 3, entry[5]);
        fseek(dat, long(offset), SEEK_SET);
        // The whole picture in one read, as the tool reads it.
        const size_t got = fread(chunks.data(), 1, 5 * (width / 8) * height, dat);
        static_cast<void>(got);
        write_sized(k, width, height, image, replace);
    }
    printf("\ndone\n");
    fclose(tab);
    fclose(dat);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        printf("Usage: io_floor 8|j|4 <datafile> [replace]\n");
        return 1;
    }
    const bool replace = argc > 3 && strcmp(argv[3], "replace") == 0;
    if (strcmp(argv[1], "4") == 0)
        return floor_4bpp(argv[2], replace);
    return floor_8bpp(argv[2], strcmp(argv[1], "j") == 0, replace);
}
