// The palette of an extraction: 256 entries of 6-bit red, green, blue from a
// PAL file, and the same scaled to 8 bits for PNG files, either as the
// classic tools scale them (x 4, so 63 gives 252) or to the full range
// ((c x 255 + 31) / 63, so 63 gives 255).
#ifndef PIXDUMP_PALETTE_FILE_H
#define PIXDUMP_PALETTE_FILE_H

#include <array>
#include <cstddef>
#include <string>

#include "formats/palette_files.h"
#include "formats/picture_image.h"

namespace pixdump {

// 768 bytes are read; a file of more than this is no palette, and is
// refused before it is read.
constexpr size_t kLargestPaletteFile = size_t{1} << 20;

struct PaletteFile {
    std::string path;                      // the file it came from
    std::array<unsigned char, 768> raw{};  // as the file holds it
    pixfmt::Rgb256 scaled{};               // 8-bit components
};

// Where the palette is: `option` (the -p argument) as a path, found ignoring
// case, else with ".pal" added; without -p the pair's base name with ".pal".
//   0 found; 1 -p names no file (reported); 2 no -p and the pair has no
//   palette of its name (reported as a usage error that names -p and the
//   .pal files beside the pair)
int find_palette(const std::string& option, const std::string& pair_base, std::string* path);

// Scales the 6-bit components. A component above 63 (no 6-bit palette)
// keeps the low 8 bits of x 4, as the classic tools write it, or 255 on
// the full range.
void scale_palette(const unsigned char* raw, bool full_range, pixfmt::Rgb256* scaled);

// Reads the first 768 bytes of `path`.
//   0 loaded; 1 cannot be read or shorter than 768 bytes (reported)
int load_palette(const std::string& path, bool full_range, PaletteFile* palette);

// The palette as editors load it (formats/palette_files.h): its 8-bit
// colours, named after its file (data/SAMPLE.PAL: SAMPLE), with
// `transparent` (0 to 255, -1 for none) the entry named transparent.
pixfmt::EditorPalette editor_palette(const PaletteFile& palette, int transparent);

}  // namespace pixdump

#endif
