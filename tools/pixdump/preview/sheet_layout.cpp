#include "tools/pixdump/preview/sheet_layout.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace preview {

namespace {

bool has_picture(const SheetCellInfo& cell)
{
    return cell.status == SHEET_CELL_OK || cell.status == SHEET_CELL_DAMAGED;
}

// The picture area a cell needs on its own: its picture and its number.
void area_of(const SheetCellInfo& cell, uint64_t* width, uint64_t* height)
{
    *width = std::max<uint64_t>(kSheetMinArea, sheet_label_width(cell.number));
    *height = kSheetMinArea;
    if (has_picture(cell)) {
        *width = std::max<uint64_t>(*width, cell.width);
        *height = std::max<uint64_t>(*height, cell.height);
    }
}

// Sizes at scale 1 in 64 bits: nothing here can wrap.
uint64_t row_width(uint64_t cells, uint64_t area_width)
{
    return kSheetGap + cells * (area_width + 2 * kSheetFrame + kSheetGap);
}
uint64_t row_height(uint64_t area_height)
{
    return area_height + 2 * kSheetFrame + kSheetLabelGap + kSheetDigitHeight + kSheetGap;
}

// The rows stacked into sheets, a new one begun where the next row would
// pass `limit` pixels' height (a row taller than that gets a sheet alone).
void stack_rows(SheetLayout* layout, uint64_t limit)
{
    layout->sheets.clear();
    for (size_t r = 0; r < layout->rows.size(); ++r) {
        SheetRow& row = layout->rows[r];
        const uint64_t h = sheet_cell_height(row);
        if (layout->sheets.empty() || layout->sheets.back().height + h > limit) {
            SheetBounds sheet;
            sheet.first_row = uint32_t(r);
            // The height starts with the top margin. Each row's height holds the gap below it, so
            // the last row brings the bottom margin: two rows of area height 8 give 3 + 19 + 19 =
            // 41.
            sheet.height = kSheetGap;
            layout->sheets.push_back(sheet);
        }
        SheetBounds& sheet = layout->sheets.back();
        row.y = sheet.height;
        sheet.height += uint32_t(h);
        sheet.width = std::max(sheet.width, uint32_t(row_width(row.cells, row.area_width)));
        ++sheet.rows;
    }
}

SheetLayoutResult plan(const std::vector<SheetCellInfo>& cells, const SheetOptions& options, SheetLayout* layout,
                       size_t* failed_cell)
{
    const uint64_t limit = kMaxSheetSide / options.scale;
    SheetRow row;
    uint64_t width = 0;
    uint64_t height = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        area_of(cells[i], &width, &height);
        if (i > UINT32_MAX - 1 || row_width(1, width) > limit || kSheetGap + row_height(height) > limit) {
            if (failed_cell != nullptr)
                *failed_cell = i;
            return SheetLayoutResult::TooLarge;
        }
        const uint64_t wider = std::max<uint64_t>(row.area_width, width);
        if (row.cells == options.columns || row_width(row.cells + 1, wider) > limit) {
            layout->rows.push_back(row);
            row = SheetRow{};
        }
        if (row.cells == 0)
            row.first_cell = uint32_t(i);
        ++row.cells;
        row.area_width = uint32_t(std::max<uint64_t>(row.area_width, width));
        row.area_height = uint32_t(std::max<uint64_t>(row.area_height, height));
    }
    if (row.cells != 0)
        layout->rows.push_back(row);
    // As few sheets as the limit allows, then the lowest height that needs
    // no more of them: sheets of about one height, which also share the
    // work of compressing them evenly.
    stack_rows(layout, limit);
    const size_t sheets = layout->sheets.size();
    uint64_t low = 0;
    uint64_t high = limit;
    while (high - low > 1) {
        const uint64_t mid = low + (high - low) / 2;
        stack_rows(layout, mid);
        if (layout->sheets.size() <= sheets &&
            std::all_of(layout->rows.begin(), layout->rows.end(),
                        [&](const SheetRow& r) { return kSheetGap + sheet_cell_height(r) <= mid; }))
            high = mid;
        else
            low = mid;
    }
    stack_rows(layout, high);
    return SheetLayoutResult::Ok;
}

}  // namespace

uint32_t sheet_label_width(uint32_t number)
{
    return pixfmt::number_width(number);
}

SheetLayoutResult plan_sheets(const std::vector<SheetCellInfo>& cells, const SheetOptions& options, SheetLayout* layout,
                              size_t* failed_cell)
{
    *layout = SheetLayout{};
    if (options.columns == 0 || options.scale == 0)
        return SheetLayoutResult::BadOptions;
    layout->scale = options.scale;
    // The result that stands when an exception leaves plan.
    SheetLayoutResult result = SheetLayoutResult::NoMemory;
    try {
        result = plan(cells, options, layout, failed_cell);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (result != SheetLayoutResult::Ok)
        *layout = SheetLayout{};
    return result;
}

}  // namespace preview
