// A contact sheet drawn one character a pixel, for comparing whole sheets
// with what they must show: '.' background, 'W' white (numbers, light
// squares), 'g' light grey (dark squares), 'R' red ring, 'F' grey ring,
// 't' transparent, '0'-'9' and 'a'-'z' the palette's entries 0 to 35 (as
// pixfmt::picture_from_rows names them), '?' anything else.
#ifndef TESTS_SUPPORT_SHEET_DRAWING_H
#define TESTS_SUPPORT_SHEET_DRAWING_H

#include <cstring>
#include <string>
#include <vector>

#include "formats/png_read.h"
#include "tools/pixdump/preview/sheet_colours.h"
#include "tools/pixdump/preview/sheet_layout.h"

namespace testing_support {

inline char sheet_pixel_char(const unsigned char* rgba, const pixfmt::Rgb256& palette)
{
    if (rgba[3] == 0)
        return 't';
    struct Chrome {
        int colour;
        char c;
    };
    for (const Chrome& k : {Chrome{preview::SHEET_BACKGROUND, '.'}, Chrome{preview::SHEET_CHECKER_LIGHT, 'W'},
                            Chrome{preview::SHEET_CHECKER_DARK, 'g'}, Chrome{preview::SHEET_DAMAGED, 'R'},
                            Chrome{preview::SHEET_FRAME, 'F'}})
        if (memcmp(rgba, preview::kSheetChromeRgb[k.colour], 3) == 0)
            return k.c;
    for (int i = 0; i < 36; ++i)
        if (memcmp(rgba, &palette[size_t(3 * i)], 3) == 0)
            return i < 10 ? char('0' + i) : char('a' + i - 10);
    return '?';
}

// The drawing of the PNG file `png`; empty when it cannot be read.
inline std::vector<std::string> sheet_drawing(const std::vector<unsigned char>& png, const pixfmt::Rgb256& palette)
{
    pixfmt::RgbaImage image;
    const pixfmt::ReadLimits limits{preview::kMaxSheetSide, preview::kMaxSheetSide};
    if (pixfmt::read_rgba_png(image, png.data(), png.size(), limits) != pixfmt::PngReadResult::Ok)
        return {};
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < image.width; ++x)
            row += sheet_pixel_char(&image.rgba[(size_t(y) * image.width + x) * 4], palette);
        rows.push_back(row);
    }
    return rows;
}

// Each character k x k times.
inline std::vector<std::string> scaled_drawing(const std::vector<std::string>& rows, unsigned k)
{
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        std::string wide;
        for (char c : row)
            wide.append(k, c);
        for (unsigned i = 0; i < k; ++i)
            out.push_back(wide);
    }
    return out;
}

// Where `transparent` has 'x' (its rows may be fewer and shorter), the
// drawing's pixel becomes 't'.
inline std::vector<std::string> with_transparency(std::vector<std::string> rows,
                                                  const std::vector<std::string>& transparent)
{
    for (size_t y = 0; y < rows.size() && y < transparent.size(); ++y)
        for (size_t x = 0; x < rows[y].size() && x < transparent[y].size(); ++x)
            if (transparent[y][x] == 'x')
                rows[y][x] = 't';
    return rows;
}

}  // namespace testing_support

#endif
