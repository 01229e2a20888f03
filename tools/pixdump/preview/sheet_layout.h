// Where every cell of a contact sheet goes. Cells stand in rows of at most
// `columns`, every cell of a row as large as the row's largest picture, with
// the picture's number under it; rows are stacked into as few sheets as keep
// each within 16,384 pixels a side (a row that would pass it across ends
// early), shared out so that the sheets come out about equally tall. The
// layout needs only the pictures' sizes, so it is made before any picture is
// drawn.
#ifndef TOOLS_PIXDUMP_PREVIEW_SHEET_LAYOUT_H
#define TOOLS_PIXDUMP_PREVIEW_SHEET_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/digits.h"

namespace preview {

// What a cell shows.
enum SheetCellStatus : int {
    SHEET_CELL_OK = 0,       // the picture as decoded
    SHEET_CELL_DAMAGED = 1,  // a picture that decoded with a fault (a leak, cut short): framed in red
    SHEET_CELL_SKIPPED = 2,  // an entry with no picture: an empty framed cell with its number
    SHEET_CELL_EMPTY = 3,    // an entry of width or height 0: drawn as a skipped one
};

struct SheetCellInfo {
    uint32_t number = 0;  // the picture's number, printed under it
    int status = SHEET_CELL_OK;
    uint32_t width = 0;  // the picture's size; not used for skipped and empty cells
    uint32_t height = 0;
};

struct SheetOptions {
    uint32_t columns = 16;  // cells a row at most, 1 or more
    uint32_t scale = 1;     // every pixel of the sheet drawn as scale x scale, 1 or more
    bool alpha = false;     // transparent pixels left transparent instead of a checkerboard
};

// No sheet passes this many pixels a side, scaled.
constexpr uint32_t kMaxSheetSide = 16384;

// The geometry at scale 1, in pixels.
constexpr uint32_t kSheetGap = 3;                           // background between cells and round the sheet
constexpr uint32_t kSheetFrame = 1;                         // the ring round a cell's picture area
constexpr uint32_t kSheetLabelGap = 1;                      // between the ring and the number
constexpr uint32_t kSheetDigitWidth = pixfmt::kDigitWidth;  // formats/digits.h, 1 pixel apart
constexpr uint32_t kSheetDigitHeight = pixfmt::kDigitHeight;
constexpr uint32_t kSheetMinArea = 8;  // the smallest picture area, either side
constexpr uint32_t kSheetChecker = 4;  // the side of a checkerboard square

struct SheetRow {
    uint32_t first_cell = 0;  // its first cell's place in the list of cells
    uint32_t cells = 0;
    uint32_t y = 0;           // the top of its cells' rings in its sheet, scale 1
    uint32_t area_width = 0;  // the picture area of each of its cells, scale 1
    uint32_t area_height = 0;
};

struct SheetBounds {
    uint32_t first_row = 0;
    uint32_t rows = 0;
    uint32_t width = 0;  // scale 1
    uint32_t height = 0;
};

struct SheetLayout {
    uint32_t scale = 1;
    std::vector<SheetRow> rows;
    std::vector<SheetBounds> sheets;  // none for no cells
};

// Width of a number in the built-in digits.
uint32_t sheet_label_width(uint32_t number);

// The room a cell of `row` takes, ring, number and the gap after it included.
inline uint32_t sheet_cell_width(const SheetRow& row)
{
    return row.area_width + 2 * kSheetFrame + kSheetGap;
}
inline uint32_t sheet_cell_height(const SheetRow& row)
{
    return row.area_height + 2 * kSheetFrame + kSheetLabelGap + kSheetDigitHeight + kSheetGap;
}

// Result codes of plan_sheets.
enum class SheetLayoutResult {
    Ok,
    BadOptions,  // columns or scale 0
    TooLarge,    // one cell alone passes kMaxSheetSide at this scale (*failed_cell says which)
    NoMemory,
};

// Lays out `cells`, in their order, into `layout`. `failed_cell`, when
// given, receives the cell that did not fit on SheetLayoutResult::TooLarge.
//   a SheetLayoutResult; on any but SheetLayoutResult::Ok `layout` is left empty
SheetLayoutResult plan_sheets(const std::vector<SheetCellInfo>& cells, const SheetOptions& options, SheetLayout* layout,
                              size_t* failed_cell = nullptr);

}  // namespace preview

#endif
