/*
 * Turns a 256-colour palette into one of four file formats, built whole in the caller's byte
 * vector. The entry point checks the transparent index, empties the vector and hands it to the
 * writer for the chosen format. The two text writers and the binary one append straight to it; the
 * swatch writer first paints an RGB image in memory and then feeds it row by row to the PNG
 * writer, which appends its output. Allocation failures in the helpers travel as exceptions to the
 * entry point, which turns them into a result code.
 */
#include "formats/palette_files.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "formats/digits.h"

namespace pixfmt {

namespace {

constexpr uint32_t kSwatchColumns = 16;
// The extra 1 is the closing grid line: 16 * (28 + 1) + 1 = 465 pixels across, and 16 * (20 + 1) +
// 1 = 337 down.
constexpr uint32_t kSwatchWidth = kSwatchColumns * (kSwatchCellWidth + 1) + 1;
constexpr uint32_t kSwatchHeight = 256 / kSwatchColumns * (kSwatchCellHeight + 1) + 1;

// With transparent at -1 no entry matches, so every name is the bare number.
std::string entry_name(int entry, int transparent)
{
    return std::to_string(entry) + (entry == transparent ? " transparent" : "");
}

void append(std::vector<unsigned char>* bytes, const std::string& text)
{
    bytes->insert(bytes->end(), text.begin(), text.end());
}

std::string one_line_name(const std::string& name)
{
    std::string line = name;
    // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. The casts matter
    // where char is signed: bytes from 0x80 up would otherwise compare as negative.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '_';
    return line;
}

void write_gimp(const EditorPalette& palette, std::vector<unsigned char>* bytes)
{
    append(bytes, "GIMP Palette\nName: " + one_line_name(palette.name) + "\nColumns: 16\n#\n");
    for (int i = 0; i < 256; ++i) {
        char line[32];
        const unsigned char* rgb = &palette.colours[size_t(i) * 3];
        snprintf(line, sizeof line, "%3u %3u %3u\t", rgb[0], rgb[1], rgb[2]);
        append(bytes, line + entry_name(i, palette.transparent) + "\n");
    }
}

void write_jasc(const EditorPalette& palette, std::vector<unsigned char>* bytes)
{
    append(bytes, "JASC-PAL\r\n0100\r\n256\r\n");
    for (int i = 0; i < 256; ++i) {
        char line[32];
        const unsigned char* rgb = &palette.colours[size_t(i) * 3];
        snprintf(line, sizeof line, "%u %u %u\r\n", rgb[0], rgb[1], rgb[2]);
        append(bytes, line);
    }
}

void write_act(const EditorPalette& palette, std::vector<unsigned char>* bytes)
{
    bytes->insert(bytes->end(), palette.colours.begin(), palette.colours.end());
    // Without a transparent entry the file ends after its 768 colour bytes.
    if (palette.transparent < 0)
        return;
    const unsigned char tail[4] = {1, 0, 0, static_cast<unsigned char>(palette.transparent)};  // 256, the index
    bytes->insert(bytes->end(), tail, tail + 4);
}

// Does no clipping: the rectangle must lie inside the swatch image, whose row length is fixed at
// kSwatchWidth.
void fill(std::vector<unsigned char>* image, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
          const unsigned char* rgb)
{
    for (uint32_t r = y; r < y + height; ++r)
        for (uint32_t c = x; c < x + width; ++c) {
            unsigned char* at = image->data() + (size_t(r) * kSwatchWidth + c) * 3;
            at[0] = rgb[0];
            at[1] = rgb[1];
            at[2] = rgb[2];
        }
}

void draw_cell(const EditorPalette& palette, int entry, std::vector<unsigned char>* image)
{
    // The final 1 skips the leading grid line: entry 17 is column 1, row 1, so its cell starts at
    // x = 30, y = 22.
    const uint32_t x = uint32_t(entry) % kSwatchColumns * (kSwatchCellWidth + 1) + 1;
    const uint32_t y = uint32_t(entry) / kSwatchColumns * (kSwatchCellHeight + 1) + 1;
    const unsigned char* rgb = &palette.colours[size_t(entry) * 3];
    fill(image, x, y, kSwatchCellWidth, kSwatchCellHeight, rgb);
    if (entry == palette.transparent)
        for (uint32_t r = 0; r < kSwatchCheckerRows; r += 2)
            for (uint32_t c = 0; c < kSwatchCellWidth; c += 2) {
                // Halving turns pixel offsets into square numbers, whose sum alternates the greys:
                // (0, 0) is light, (0, 2) and (2, 0) are dark.
                const unsigned char grey = (r / 2 + c / 2) % 2 == 0 ? kSwatchCheckerLight : kSwatchCheckerDark;
                const unsigned char square[3] = {grey, grey, grey};
                fill(image, x + c, y + r, 2, 2, square);
            }
    // The number at scale 1 as a mask, then each lit pixel as a square.
    const uint32_t width = number_width(uint32_t(entry));
    // The number's width must not exceed the 16 columns here, as the loop below reads that many
    // from each row.
    unsigned char mask[kDigitHeight][16] = {};
    const unsigned char lit = 1;
    draw_number(&mask[0][0], sizeof mask[0], 1, uint32_t(entry), &lit);
    const unsigned char black[3] = {0, 0, 0};
    const unsigned char white[3] = {255, 255, 255};
    const unsigned char* ink = swatch_ink_is_black(rgb) ? black : white;
    const uint32_t left = x + (kSwatchCellWidth - width * kSwatchDigitScale) / 2;
    const uint32_t top = y + (kSwatchCellHeight - kDigitHeight * kSwatchDigitScale) / 2;
    for (uint32_t r = 0; r < kDigitHeight; ++r)
        for (uint32_t c = 0; c < width; ++c)
            if (mask[r][c] != 0)
                fill(image, left + c * kSwatchDigitScale, top + r * kSwatchDigitScale, kSwatchDigitScale,
                     kSwatchDigitScale, ink);
}

PaletteWriteResult write_swatch(const EditorPalette& palette, std::vector<unsigned char>* bytes, PngWriteResult* png)
{
    std::vector<unsigned char> image(size_t(kSwatchWidth) * kSwatchHeight * 3);
    // Painting everything in the grid colour first means the one-pixel gaps the cells leave become
    // the lines.
    fill(&image, 0, 0, kSwatchWidth, kSwatchHeight, kSwatchGrid);
    for (int entry = 0; entry < 256; ++entry)
        draw_cell(palette, entry, &image);
    PngRowHeader header;
    header.width = kSwatchWidth;
    header.height = kSwatchHeight;
    header.colour = PNG_COLOUR_RGB;
    header.compression = PNG_MATCHES;
    PngRowWriter writer;
    PngWriteResult result = png_rows_begin(&writer, header, append_png_bytes, bytes);
    for (uint32_t row = 0; row < kSwatchHeight && result == PngWriteResult::Ok; ++row)
        result = png_rows_put(&writer, image.data() + size_t(row) * kSwatchWidth * 3);
    if (result == PngWriteResult::Ok)
        return PaletteWriteResult::Ok;
    if (png != nullptr)
        *png = result;
    return result == PngWriteResult::NoMemory ? PaletteWriteResult::NoMemory : PaletteWriteResult::PngFailed;
}

}  // namespace

bool swatch_ink_is_black(const unsigned char* rgb)
{
    // The weights add up to 1000, so a grey of 128 gives exactly 128,000 and takes black ink,
    // while 127 takes white.
    return 299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2] >= 128000u;
}

PaletteWriteResult write_palette_file(const EditorPalette& palette, PaletteFileFormat format,
                                      std::vector<unsigned char>* bytes, PngWriteResult* png)
{
    if (palette.transparent < -1 || palette.transparent > 255)
        return PaletteWriteResult::BadArgument;
    // Comes after the range check, so a bad transparent index leaves the caller's bytes as they
    // were.
    bytes->clear();
    try {
        switch (format) {
        case PaletteFileFormat::Gimp:
            write_gimp(palette, bytes);
            return PaletteWriteResult::Ok;
        case PaletteFileFormat::Jasc:
            write_jasc(palette, bytes);
            return PaletteWriteResult::Ok;
        case PaletteFileFormat::Act:
            write_act(palette, bytes);
            return PaletteWriteResult::Ok;
        case PaletteFileFormat::Swatch:
            return write_swatch(palette, bytes, png);
        }
    } catch (const std::bad_alloc&) {
        // An append may have failed midway, so the partial file is dropped.
        bytes->clear();
        return PaletteWriteResult::NoMemory;
    } catch (const std::length_error&) {
        bytes->clear();
        return PaletteWriteResult::NoMemory;
    }
    // Reached only when the format matches no case.
    return PaletteWriteResult::BadArgument;
}

}  // namespace pixfmt
