// Every sheet of a layout written at once, the sheets shared out among a
// few threads: compressing them is nearly all of the work, and each sheet is
// a file of its own. The pictures are in memory, or still coming, so that
// sheets are compressed while the pictures of later ones are decoded.
#ifndef TOOLS_PIXDUMP_PREVIEW_SHEETS_H
#define TOOLS_PIXDUMP_PREVIEW_SHEETS_H

#include <cstdint>
#include <memory>
#include <thread>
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

// Where the writers find the cells' pictures: picture(c) gives cell c's,
// waiting for it when it is still to come, or null when the pictures stop
// coming (that sheet is then given up: SheetWriteResult::BadCell). The
// cell's SheetCellInfo is read only after its picture is given. Called from
// the writing threads.
struct SheetPictureSource {
    virtual ~SheetPictureSource() = default;
    virtual const SheetPicture* picture(uint32_t cell) = 0;
};

// Sheets being written: start_sheets starts them, finish_sheets waits for
// them. Destroying it waits too, so by then the source must give every
// picture asked for, or null.
struct RunningSheets {
    struct Job;
    std::unique_ptr<Job> job;
    std::vector<std::thread> workers;
    RunningSheets();
    ~RunningSheets();
    RunningSheets(const RunningSheets&) = delete;
    RunningSheets& operator=(const RunningSheets&) = delete;
};

// Starts writing every sheet of `layout` (planned from `cells`; `source`
// gives one picture for each cell) on `threads` threads of their own (0:
// none yet: add_sheet_thread adds them, finish_sheets writes what is left on
// the caller's thread), the sheets taken in order:
// sheet s goes to `sink` with `users[s]`. Each sheet gets its own colours
// (choose_sheet_colours) from the indices its pictures draw: a sheet waits
// for its last picture before it begins. `sink` is called from those
// threads, for each sheet from one thread only. Everything given must
// outlive the writing.
//   false when nothing was started: `users` has fewer entries than sheets
//   (SheetWriteResult::BadCell from finish_sheets), or no memory
bool start_sheets(RunningSheets* running, const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                  SheetPictureSource* source, const pixfmt::Rgb256& palette, bool keep_alpha, unsigned threads,
                  pixfmt::PngByteSink sink, const std::vector<void*>& users,
                  const SheetEncoding& encoding = SheetEncoding());

// One more thread for the sheets that no thread has taken, the next first.
//   false when no thread could be had (the sheets are left to the others)
bool add_sheet_thread(RunningSheets* running);

// Writes the sheets no thread has taken on the caller's thread, then waits
// for the threads.
//   SheetWriteResult::Ok, or the SheetWriteResult of the first sheet that failed
//   (in `*failure`, when given); the other sheets are still written
SheetWriteResult finish_sheets(RunningSheets* running, SheetFailure* failure = nullptr);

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
