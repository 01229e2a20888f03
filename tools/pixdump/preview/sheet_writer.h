// One contact sheet drawn and written as a PNG file, one row of cells at a
// time: the caller puts the sheet's pictures in the layout's order; when a
// row of cells is complete it is drawn in a band of memory and written,
// scaled, row by row through pixfmt's row writer. So a sheet of any size
// holds one band (at most 16,384 x 270 pixels) and the compressor's state.
#ifndef TOOLS_PIXDUMP_PREVIEW_SHEET_WRITER_H
#define TOOLS_PIXDUMP_PREVIEW_SHEET_WRITER_H

#include <cstdint>
#include <vector>

#include "formats/png_write.h"
#include "tools/pixdump/preview/sheet_colours.h"
#include "tools/pixdump/preview/sheet_layout.h"

namespace preview {

// A cell's picture: its transparent pixels marked by a mask, as the decoders
// give it, or, to hold it in half the memory, by an index it does not draw.
// Skipped and empty cells have none.
struct SheetPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    const unsigned char* index = nullptr;  // width x height palette indices, top row first
    const unsigned char* alpha = nullptr;  // the same layout: 0 drawn, anything else transparent;
                                           // null: `transparent_index` marks them
    int transparent_index = -1;            // without `alpha`: the index of the transparent pixels,
                                           // -1 for none (every pixel drawn)
};

// How a sheet is compressed: a pixfmt::PngCompression and PngRowFilter. The
// default measured fastest and smallest (bench/micro.cpp, figures in
// bench/README.md): zlib finds the background, the checkerboard and the scaled rows
// as repeats by itself, and libspng's filters cost more time than they save.
struct SheetEncoding {
    int compression = pixfmt::PNG_MATCHES;
    int filter = pixfmt::PNG_FILTER_ROWS_NONE;
};

// Result codes of the sheet writer.
enum class SheetWriteResult {
    Ok,
    BadCell,  // a picture whose size differs from its cell's, a picture missing for a cell that shows
              // one, a transparent index outside -1 to 255, or a cell put after the sheet's last
    NoMemory,
    PngFailed,  // the PNG writer failed: SheetWriter::png.result says why (PngWriteResult::OutputFailed when the
                // sink refused the bytes)
};

struct SheetWriter {
    const SheetLayout* layout = nullptr;
    const std::vector<SheetCellInfo>* cells = nullptr;
    uint32_t sheet = 0;
    SheetColours colours;
    uint32_t next_cell = 0;             // the next cell to put, in the list of cells
    uint32_t row = 0;                   // the row being drawn, in the layout
    std::vector<unsigned char> band;    // the row of cells, scale 1
    std::vector<unsigned char> scaled;  // one file row
    pixfmt::PngRowWriter png;
    // The first failure, which every later call returns; BadCell until begun.
    SheetWriteResult result = SheetWriteResult::BadCell;
};

// Starts sheet `sheet` of `layout`, planned from `cells` (both must outlive
// the writer), with `colours`; the file's bytes go to `sink`. The top margin
// is written at once.
//   SheetWriteResult::Ok, SheetWriteResult::BadCell (no such sheet), SheetWriteResult::NoMemory,
//   SheetWriteResult::PngFailed
SheetWriteResult sheet_begin(SheetWriter* writer, const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                             uint32_t sheet, const SheetColours& colours, pixfmt::PngByteSink sink, void* user,
                             const SheetEncoding& encoding = SheetEncoding());

// Draws the next cell of the sheet. A skipped or empty cell takes an empty
// SheetPicture. The last cell of the sheet also ends its file.
//   a SheetWriteResult, or the failure of an earlier call
SheetWriteResult sheet_put(SheetWriter* writer, const SheetPicture& picture);

// True when every cell of the sheet is put and its file complete.
bool sheet_complete(const SheetWriter& writer);

}  // namespace preview

#endif
