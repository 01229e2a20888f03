/*
 * Writes one planned sheet as a PNG while holding only one row of cells, the band, in memory.
 * sheet_begin sizes the band, starts the PNG and writes the top margin; sheet_put then takes the
 * cells one by one in layout order, draws each into the band, and sends the band out when its row
 * is full. The first failure of the PNG writer stays in the writer's result and stops everything
 * after it. sheet_complete tells when the last row has gone out.
 */
#include "tools/pixdump/preview/sheet_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/checked_size.h"
#include "formats/digits.h"

namespace preview {

namespace {

// Both the check in sheet_put and the drawing in draw_cell depend on this, so the picture passed
// for a skipped or empty cell is never read.
bool shows_picture(int status)
{
    return status == SHEET_CELL_OK || status == SHEET_CELL_DAMAGED;
}

// `count` pixels of `pixel` from `at` on.
void fill_pixels(unsigned char* at, size_t count, const unsigned char* pixel, unsigned bytes)
{
    // A count of 0 has to leave here, since the code below copies one pixel before it looks at the
    // total.
    if (bytes == 1 || count == 0) {
        memset(at, pixel[0], count);
        return;
    }
    // Doubling copies of what is already filled.
    memcpy(at, pixel, bytes);
    const size_t total = count * bytes;
    // Ten pixels of 3 bytes grow from 3 bytes to 6, 12, 24 and then 30, the last copy cut to the 6
    // bytes left. A copy is never longer than the part already filled, so source and target don't
    // overlap, as memcpy requires.
    for (size_t done = bytes; done < total;) {
        const size_t n = std::min(done, total - done);
        memcpy(at + done, at, n);
        done += n;
    }
}

// A transparent pixel of the picture: transparent, or on the checkerboard,
// whose squares count from the picture's top-left corner.
inline const unsigned char* transparent_pixel(const SheetColours& colours, uint32_t x, uint32_t y)
{
    if (colours.keep_alpha)
        return colours.transparent;
    // With squares of 4, pixel (5, 2) gives 1 + 0, odd, so dark; (5, 6) gives 1 + 1, even, so
    // light.
    return colours
        .chrome[((x / kSheetChecker + y / kSheetChecker) & 1) != 0 ? SHEET_CHECKER_DARK : SHEET_CHECKER_LIGHT];
}

// Pixel size and kind of transparency are template arguments, so neither is tested again for every
// pixel.
template <unsigned Bytes, bool Masked>
void draw_picture(unsigned char* at, size_t stride, const SheetPicture& picture, const SheetColours& colours)
{
    for (uint32_t y = 0; y < picture.height; ++y) {
        const unsigned char* index = picture.index + size_t(y) * picture.width;
        const unsigned char* alpha = Masked ? picture.alpha + size_t(y) * picture.width : nullptr;
        unsigned char* out = at + y * stride;
        for (uint32_t x = 0; x < picture.width; ++x, out += Bytes) {
            // In the mask 0 means drawn, the reverse of usual alpha. Without a mask, a
            // transparent_index of -1 equals no index byte, so every pixel is drawn.
            const bool drawn = Masked ? alpha[x] == 0 : index[x] != picture.transparent_index;
            memcpy(out, drawn ? colours.picture[index[x]] : transparent_pixel(colours, x, y), Bytes);
        }
    }
}

template <unsigned Bytes>
void draw_picture(unsigned char* at, size_t stride, const SheetPicture& picture, const SheetColours& colours)
{
    if (picture.alpha != nullptr)
        draw_picture<Bytes, true>(at, stride, picture, colours);
    else
        draw_picture<Bytes, false>(at, stride, picture, colours);
}

// The ring of `width` x `height` pixels whose top-left pixel is `at`.
void draw_ring(unsigned char* at, size_t stride, unsigned bytes, uint32_t width, uint32_t height,
               const unsigned char* pixel)
{
    fill_pixels(at, width, pixel, bytes);
    fill_pixels(at + (height - 1) * stride, width, pixel, bytes);
    // The top and bottom lines already hold the corners, so the sides run only between them.
    for (uint32_t y = 1; y + 1 < height; ++y) {
        memcpy(at + y * stride, pixel, bytes);
        memcpy(at + y * stride + (width - 1) * size_t(bytes), pixel, bytes);
    }
}

void draw_cell(SheetWriter* writer, const SheetRow& row, uint32_t column, const SheetCellInfo& cell,
               const SheetPicture& picture)
{
    const SheetColours& colours = writer->colours;
    const unsigned bytes = colours.bytes;
    const size_t stride = size_t(writer->layout->sheets[writer->sheet].width) * bytes;
    // Row 0 of the band is the top of the rings; the gap above it was written earlier. Across,
    // with an area 16 wide a cell takes 16 + 2 + 3 = 21 pixels, so column 2 starts at 3 + 42 = 45.
    const uint32_t box_x = kSheetGap + column * sheet_cell_width(row);
    const uint32_t box_width = row.area_width + 2 * kSheetFrame;
    const uint32_t box_height = row.area_height + 2 * kSheetFrame;
    unsigned char* box = writer->band.data() + size_t(box_x) * bytes;
    if (cell.status != SHEET_CELL_OK)
        draw_ring(box, stride, bytes, box_width, box_height,
                  colours.chrome[cell.status == SHEET_CELL_DAMAGED ? SHEET_DAMAGED : SHEET_FRAME]);
    if (shows_picture(cell.status)) {
        // Centred across, standing on the bottom of the area.
        const uint32_t x = box_x + kSheetFrame + (row.area_width - picture.width) / 2;
        // A picture 12 high in an area of 20 starts at 1 + 20 - 12 = 9 and ends on row 20, just
        // above the ring's bottom line at 21. The unsigned subtractions can't wrap as long as the
        // area is at least as large as the picture, which plan_sheets ensures.
        const uint32_t y = kSheetFrame + row.area_height - picture.height;
        unsigned char* at = writer->band.data() + y * stride + size_t(x) * bytes;
        if (bytes == 1)
            draw_picture<1>(at, stride, picture, colours);
        else if (bytes == 3)
            draw_picture<3>(at, stride, picture, colours);
        else
            draw_picture<4>(at, stride, picture, colours);
    }
    // plan_sheets makes the area at least as wide as the number, so this difference can't wrap
    // either.
    const uint32_t label_x = box_x + (box_width - sheet_label_width(cell.number)) / 2;
    const uint32_t label_y = box_height + kSheetLabelGap;
    pixfmt::draw_number(writer->band.data() + label_y * stride + size_t(label_x) * bytes, stride, bytes, cell.number,
                        colours.chrome[SHEET_INK]);
}

SheetWriteResult put_row(SheetWriter* writer, const unsigned char* row)
{
    if (pixfmt::png_rows_put(&writer->png, row) != pixfmt::PngWriteResult::Ok)
        writer->result = SheetWriteResult::PngFailed;
    return writer->result;
}

// Writes `rows` rows of the band, each `scale` times, `scale` times as wide.
SheetWriteResult write_band(SheetWriter* writer, uint32_t rows)
{
    const uint32_t scale = writer->layout->scale;
    const unsigned bytes = writer->colours.bytes;
    const size_t width = writer->layout->sheets[writer->sheet].width;
    for (uint32_t r = 0; r < rows && writer->result == SheetWriteResult::Ok; ++r) {
        const unsigned char* row = writer->band.data() + r * width * bytes;
        // Each pixel is widened once into `scaled`, and that same line is then put `scale` times.
        // At scale 1 the band's row goes out directly.
        if (scale > 1) {
            unsigned char* out = writer->scaled.data();
            for (size_t x = 0; x < width; ++x, out += size_t(scale) * bytes)
                fill_pixels(out, scale, row + x * bytes, bytes);
            row = writer->scaled.data();
        }
        for (uint32_t k = 0; k < scale && writer->result == SheetWriteResult::Ok; ++k)
            put_row(writer, row);
    }
    return writer->result;
}

// The first `rows` rows of the band to background.
void clear_band(SheetWriter* writer, uint32_t rows)
{
    const size_t width = writer->layout->sheets[writer->sheet].width;
    fill_pixels(writer->band.data(), width * rows, writer->colours.chrome[SHEET_BACKGROUND], writer->colours.bytes);
}

SheetWriteResult begin(SheetWriter* writer, pixfmt::PngByteSink sink, void* user, const SheetEncoding& encoding)
{
    const SheetLayout& layout = *writer->layout;
    const SheetBounds& sheet = layout.sheets[writer->sheet];
    const unsigned bytes = writer->colours.bytes;
    uint32_t band_rows = kSheetGap;
    // The band must hold the tallest row of this sheet, and at least the top margin, which is
    // written from it too.
    for (uint32_t r = sheet.first_row; r < sheet.first_row + sheet.rows; ++r)
        band_rows = std::max(band_rows, sheet_cell_height(layout.rows[r]));
    uint64_t band_bytes = 0;
    uint64_t scaled_bytes = 0;
    // The products are checked before the casts to size_t below; one too large for size_t is
    // reported as a lack of memory.
    if (!checked_mul(uint64_t{sheet.width} * bytes, band_rows, &band_bytes, SIZE_MAX) ||
        !checked_mul(uint64_t{sheet.width} * bytes, layout.scale, &scaled_bytes, SIZE_MAX))
        return SheetWriteResult::NoMemory;
    writer->band.assign(size_t(band_bytes), 0);
    writer->scaled.assign(size_t(scaled_bytes), 0);
    pixfmt::PngRowHeader header;
    header.width = sheet.width * layout.scale;
    header.height = sheet.height * layout.scale;
    header.colour = writer->colours.colour;
    header.palette = writer->colours.palette;
    header.transparent_index = writer->colours.transparent_index;
    header.compression = encoding.compression;
    header.filter = encoding.filter;
    if (pixfmt::png_rows_begin(&writer->png, header, sink, user) != pixfmt::PngWriteResult::Ok)
        return SheetWriteResult::PngFailed;
    // The top margin.
    clear_band(writer, band_rows);
    // sheet_begin left BadCell here, and write_band puts nothing unless the result is Ok, so this
    // has to come before the margin is written.
    writer->result = SheetWriteResult::Ok;
    return write_band(writer, kSheetGap);
}

}  // namespace

// The layout and the cells are kept by pointer and must outlive the writing, while the colours are
// copied. The result stays BadCell until the start succeeds, so a sheet that is out of range or
// has no rows makes later calls to sheet_put fail too.
SheetWriteResult sheet_begin(SheetWriter* writer, const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                             uint32_t sheet, const SheetColours& colours, pixfmt::PngByteSink sink, void* user,
                             const SheetEncoding& encoding)
{
    writer->layout = &layout;
    writer->cells = &cells;
    writer->sheet = sheet;
    writer->colours = colours;
    writer->result = SheetWriteResult::BadCell;
    if (sheet >= layout.sheets.size() || layout.sheets[sheet].rows == 0)
        return writer->result;
    writer->row = layout.sheets[sheet].first_row;
    writer->next_cell = layout.rows[writer->row].first_cell;
    try {
        writer->result = begin(writer, sink, user, encoding);
    } catch (const std::bad_alloc&) {
        writer->result = SheetWriteResult::NoMemory;
    } catch (const std::length_error&) {
        writer->result = SheetWriteResult::NoMemory;
    }
    return writer->result;
}

SheetWriteResult sheet_put(SheetWriter* writer, const SheetPicture& picture)
{
    if (writer->result != SheetWriteResult::Ok)
        return writer->result;
    // A cell too many is refused without touching the stored result, so the sheet still counts as
    // complete.
    if (sheet_complete(*writer))
        return SheetWriteResult::BadCell;
    const SheetRow& row = writer->layout->rows[writer->row];
    const SheetCellInfo& cell = (*writer->cells)[writer->next_cell];
    // The size must equal the planned one, because draw_cell places the picture by it without
    // further checks. A refusal leaves next_cell alone, so the same cell can be put again.
    if (shows_picture(cell.status) &&
        (picture.width != cell.width || picture.height != cell.height || picture.index == nullptr ||
         picture.transparent_index < -1 || picture.transparent_index > 255))
        return SheetWriteResult::BadCell;
    draw_cell(writer, row, writer->next_cell - row.first_cell, cell, picture);
    ++writer->next_cell;
    if (writer->next_cell < row.first_cell + row.cells)
        return SheetWriteResult::Ok;
    // The height includes the gap under the numbers, which serves as the space above the next row
    // or as the sheet's bottom margin.
    write_band(writer, sheet_cell_height(row));
    ++writer->row;
    if (writer->result == SheetWriteResult::Ok && !sheet_complete(*writer)) {
        writer->next_cell = writer->layout->rows[writer->row].first_cell;
        // `row` still refers to the row just written, although writer->row has moved on. Only its
        // lines were drawn on; those below are still background from sheet_begin or an earlier
        // clearing, so a taller next row also starts clean.
        clear_band(writer, sheet_cell_height(row));
    }
    return writer->result;
}

bool sheet_complete(const SheetWriter& writer)
{
    if (writer.layout == nullptr || writer.sheet >= writer.layout->sheets.size())
        return false;
    const SheetBounds& sheet = writer.layout->sheets[writer.sheet];
    // A failure while writing the last row still advances writer.row, so the result must be tested
    // as well.
    return writer.result == SheetWriteResult::Ok && writer.row == sheet.first_row + sheet.rows;
}

}  // namespace preview
