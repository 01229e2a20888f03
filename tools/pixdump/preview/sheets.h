// Every sheet of a layout written at once, from pictures in memory, the
// sheets shared out among a few threads: compressing them is nearly all of
// the work, and each sheet is a file of its own.
#ifndef TOOLS_PIXDUMP_PREVIEW_SHEETS_H
#define TOOLS_PIXDUMP_PREVIEW_SHEETS_H

#include <cstdint>
#include <vector>

#include "formats/png_write.h"
#include "tools/pixdump/preview/sheet_layout.h"
#include "tools/pixdump/preview/sheet_writer.h"

namespace preview {

// The first sheet that failed, and how.
struct SheetFailure {
    uint32_t sheet = 0;
    SheetWriteResult result = SheetWriteResult::Ok;
    // With SheetWriteResult::PngFailed, the PNG writer's result.
    pixfmt::PngWriteResult png_result = pixfmt::PngWriteResult::Ok;
};

// Writes every sheet of `layout` (planned from `cells`; `pictures` holds one
// picture for each cell): sheet s goes to `sink` with `users[s]`. Each sheet
// gets its own colours (choose_sheet_colours) from the indices its pictures
// draw. `threads` sheets at most are written at a time, each on a thread of
// its own (1: all on the caller's); `sink` is called from those threads, for
// each sheet from one thread only.
//   SheetWriteResult::Ok, or the SheetWriteResult of the first sheet that failed
//   (in `*failure`, when given); the other sheets are still written
SheetWriteResult write_sheets(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                              const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette, bool keep_alpha,
                              unsigned threads, pixfmt::PngByteSink sink, const std::vector<void*>& users,
                              SheetFailure* failure = nullptr, const SheetEncoding& encoding = SheetEncoding());

// The same into memory: (*pngs)[s] receives the file of sheet s.
SheetWriteResult write_sheets_to_memory(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                                        const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette,
                                        bool keep_alpha, unsigned threads,
                                        std::vector<std::vector<unsigned char>>* pngs, SheetFailure* failure = nullptr,
                                        const SheetEncoding& encoding = SheetEncoding());

}  // namespace preview

#endif
