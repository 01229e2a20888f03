#include "tools/pixdump/preview/sheet_colours.h"

#include <cstring>
#include <vector>

#include "formats/png_write.h"

namespace preview {

// Numbers and checkerboard share white, so an indexed sheet needs one entry
// fewer.
const unsigned char kSheetChromeRgb[SHEET_CHROME_COUNT][3] = {
    {44, 44, 44},     // background
    {255, 255, 255},  // checkerboard, light
    {204, 204, 204},  // checkerboard, dark
    {255, 255, 255},  // numbers
    {255, 0, 0},      // damaged
    {128, 128, 128},  // skipped, empty
};

void mark_drawn_indices(UsedIndices* used, const unsigned char* index, const unsigned char* alpha, size_t pixels,
                        int transparent_index)
{
    if (alpha != nullptr) {
        for (size_t i = 0; i < pixels; ++i)
            if (alpha[i] == 0)
                (*used)[index[i]] = true;
        return;
    }
    // The marker is this picture's own: other pictures may draw that index.
    UsedIndices drawn{};
    for (size_t i = 0; i < pixels; ++i)
        drawn[index[i]] = true;
    if (transparent_index >= 0 && transparent_index < 256)
        drawn[size_t(transparent_index)] = false;
    for (size_t k = 0; k < drawn.size(); ++k)
        (*used)[k] = (*used)[k] || drawn[k];
}

namespace {

bool chrome_needed(int chrome, bool keep_alpha)
{
    return !keep_alpha || (chrome != SHEET_CHECKER_LIGHT && chrome != SHEET_CHECKER_DARK);
}

int entry_of(const pixfmt::Rgb256& palette, const unsigned char* rgb)
{
    for (int i = 0; i < 256; ++i)
        if (memcmp(&palette[size_t(3 * i)], rgb, 3) == 0)
            return i;
    return -1;
}

// An indexed sheet, when the unused entries leave room; false otherwise.
bool choose_indexed(const pixfmt::Rgb256& palette, const UsedIndices& used, bool keep_alpha, SheetColours* colours)
{
    std::vector<int> free_entries;
    free_entries.reserve(256);
    for (int i = 255; i >= 0; --i)
        if (!used[size_t(i)])
            free_entries.push_back(i);
    colours->palette = palette;
    // Entries that hold a colour already serve for it, and are no longer
    // free; then the colours still missing take free entries.
    int entry[SHEET_CHROME_COUNT];
    for (int c = 0; c < SHEET_CHROME_COUNT; ++c) {
        entry[c] = chrome_needed(c, keep_alpha) ? entry_of(palette, kSheetChromeRgb[c]) : -1;
        for (size_t k = 0; k < free_entries.size(); ++k)
            if (free_entries[k] == entry[c])
                free_entries.erase(free_entries.begin() + long(k));
    }
    for (int c = 0; c < SHEET_CHROME_COUNT; ++c) {
        if (!chrome_needed(c, keep_alpha) || entry[c] >= 0)
            continue;
        // One given to an earlier colour of the same red, green and blue serves too.
        for (int d = 0; d < c; ++d)
            if (entry[d] >= 0 && memcmp(kSheetChromeRgb[d], kSheetChromeRgb[c], 3) == 0)
                entry[c] = entry[d];
        if (entry[c] >= 0)
            continue;
        if (free_entries.empty())
            return false;
        entry[c] = free_entries.back();
        free_entries.pop_back();
        memcpy(&colours->palette[size_t(3 * entry[c])], kSheetChromeRgb[c], 3);
    }
    colours->transparent_index = -1;
    if (keep_alpha) {
        if (free_entries.empty())
            return false;
        colours->transparent_index = free_entries.back();
    }
    colours->colour = pixfmt::PNG_COLOUR_INDEXED;
    colours->bytes = 1;
    for (int i = 0; i < 256; ++i)
        colours->picture[i][0] = static_cast<unsigned char>(i);
    for (int c = 0; c < SHEET_CHROME_COUNT; ++c)
        colours->chrome[c][0] = static_cast<unsigned char>(entry[c] < 0 ? 0 : entry[c]);
    colours->transparent[0] =
        static_cast<unsigned char>(colours->transparent_index < 0 ? 0 : colours->transparent_index);
    return true;
}

}  // namespace

void choose_sheet_colours(const pixfmt::Rgb256& palette, const UsedIndices& used, bool keep_alpha,
                          SheetColours* colours)
{
    *colours = SheetColours{};
    colours->keep_alpha = keep_alpha;
    if (choose_indexed(palette, used, keep_alpha, colours))
        return;
    *colours = SheetColours{};
    colours->keep_alpha = keep_alpha;
    colours->colour = keep_alpha ? pixfmt::PNG_COLOUR_RGBA : pixfmt::PNG_COLOUR_RGB;
    colours->bytes = keep_alpha ? 4 : 3;
    for (int i = 0; i < 256; ++i) {
        memcpy(colours->picture[i], &palette[size_t(3 * i)], 3);
        colours->picture[i][3] = 255;
    }
    for (int c = 0; c < SHEET_CHROME_COUNT; ++c) {
        memcpy(colours->chrome[c], kSheetChromeRgb[c], 3);
        colours->chrome[c][3] = 255;
    }
    // A transparent pixel is transparent black.
}

}  // namespace preview
