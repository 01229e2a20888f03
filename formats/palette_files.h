// The palette files editors load, written from a palette of 256 8-bit
// colours, every entry named by its number:
//   GIMP palette (.gpl)   text: "GIMP Palette", "Name: ...", "Columns: 16",
//                         "#", then an entry a line, "%3d %3d %3d<tab>name";
//                         GIMP, Krita, Inkscape and most pixel editors load it
//   JASC-PAL (.pal)       text with CR LF line ends: "JASC-PAL", "0100", "256",
//                         then "r g b" an entry a line; no names
//   Adobe Colour Table    binary: 256 times red, green, blue (768 bytes), and
//   (.act)                with a transparent entry a big-endian 16-bit count of
//                         colours (256) and the transparent entry's index (772)
//   swatch (.png)         a picture of 16 x 16 cells, entry 0 top left, across
//                         then down, each its colour with its number on it
// The transparent entry, where there is one, is named "<n> transparent".
#ifndef FORMATS_PALETTE_FILES_H
#define FORMATS_PALETTE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture_image.h"
#include "formats/png_write.h"

namespace pixfmt {

enum class PaletteFileFormat {
    Gimp,    // .gpl
    Jasc,    // JASC-PAL text
    Act,     // Adobe Colour Table
    Swatch,  // the swatch PNG
};

struct EditorPalette {
    Rgb256 colours{};      // 256 entries of 8-bit red, green, blue
    std::string name;      // the GIMP palette's Name: line; printable ASCII is kept, any other byte
                           // becomes '_', so the line is one line of UTF-8 whatever the file's name
    int transparent = -1;  // the entry the pictures draw transparent: 0 to 255, -1 for none
};

// The geometry of the swatch: cells of this size in pixels, a line of the
// grid's colour between them and round them, the number in the digits of
// formats/digits.h drawn kSwatchDigitScale times their size, centred.
constexpr uint32_t kSwatchCellWidth = 28;
constexpr uint32_t kSwatchCellHeight = 20;
constexpr uint32_t kSwatchDigitScale = 2;
constexpr unsigned char kSwatchGrid[3] = {128, 128, 128};
// Each number in black on a light colour and in white on a dark one: light
// where 299 red + 587 green + 114 blue is at least 128,000.
bool swatch_ink_is_black(const unsigned char* rgb);
// The transparent entry's cell has a checkerboard of 2 x 2 squares of these
// two greys along its top, kSwatchCheckerRows rows.
constexpr uint32_t kSwatchCheckerRows = 4;
constexpr unsigned char kSwatchCheckerLight = 204;
constexpr unsigned char kSwatchCheckerDark = 153;

// Results of write_palette_file.
enum class PaletteWriteResult {
    Ok,
    NoMemory,
    BadArgument,  // a transparent entry outside -1 to 255, or an unknown format
    PngFailed,    // the swatch's PNG writer failed (not expected): `png` says why
};

// The whole file of `palette` in `format` into *bytes.
//   a PaletteWriteResult; on PngFailed *png (when given) receives the PNG writer's result
PaletteWriteResult write_palette_file(const EditorPalette& palette, PaletteFileFormat format,
                                      std::vector<unsigned char>* bytes, PngWriteResult* png = nullptr);

}  // namespace pixfmt

#endif
