/*
 * Writes the sheets of a layout as PNG files from threads that share one Job. Each thread runs the
 * same loop: take the next sheet number from an atomic counter, wait for that sheet's pictures,
 * choose its colours, then put its cells in order into a writer of its own. start_sheets fills the
 * Job before starting threads; finish_sheets runs the loop on the caller's thread too, joins the
 * others and only then reads the recorded failure.
 */
#include "tools/pixdump/preview/sheets.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace preview {

// Apart from `next_sheet` and the failure, the fields are set before the first thread starts and
// only read afterwards, so they need no lock. A null `layout` marks a refused job, on which
// nothing runs.
struct RunningSheets::Job {
    const SheetLayout* layout = nullptr;
    const std::vector<SheetCellInfo>* cells = nullptr;
    SheetPictureSource* source = nullptr;
    const pixfmt::Rgb256* palette = nullptr;
    bool keep_alpha = false;
    pixfmt::PngByteSink sink = nullptr;
    const std::vector<void*>* users = nullptr;
    SheetEncoding encoding;
    std::atomic<uint32_t> next_sheet{0};
    std::mutex failed;
    SheetFailure failure;  // under `failed`
    bool any_failed = false;
};

namespace {

using Job = RunningSheets::Job;

uint32_t first_cell(const SheetLayout& layout, uint32_t sheet)
{
    return layout.rows[layout.sheets[sheet].first_row].first_cell;
}

uint32_t end_cell(const SheetLayout& layout, uint32_t sheet)
{
    // The sheet must have at least one row. With first_row 4 and rows 3 this is row 6; if that
    // starts at cell 40 with 8 cells, the end is 48, one past the last.
    const SheetRow& last = layout.rows[layout.sheets[sheet].first_row + layout.sheets[sheet].rows - 1];
    return last.first_cell + last.cells;
}

// The sheet's colours from the indices its pictures draw. A sheet whose
// pictures leave too few palette entries free is red-green-blue whatever
// its other pictures draw (more indices drawn leave fewer free), and its
// colours are then the palette's alone: the rest are not looked at. False
// when the source stopped.
bool sheet_colours(Job* job, uint32_t first, uint32_t end, SheetColours* colours)
{
    UsedIndices used{};
    size_t drawn = 0;
    for (uint32_t c = first; c < end; ++c) {
        const SheetPicture* p = job->source->picture(c);
        if (p == nullptr)
            return false;
        if (p->index == nullptr)
            continue;
        mark_drawn_indices(&used, p->index, p->alpha, size_t(p->width) * p->height, p->transparent_index);
        const size_t now = size_t(std::count(used.begin(), used.end(), true));
        // The count grows only with a newly drawn index; while it stands still, choosing again
        // would be given the same input.
        if (now == drawn)
            continue;
        drawn = now;
        choose_sheet_colours(*job->palette, used, job->keep_alpha, colours);
        if (colours->colour != pixfmt::PNG_COLOUR_INDEXED)
            return true;
    }
    // Needed by a sheet whose pictures draw nothing: the count stays 0, so the loop never chooses.
    choose_sheet_colours(*job->palette, used, job->keep_alpha, colours);
    return true;
}

// Gives up with BadCell when the source stops, leaving `*png_result` as the caller set it; it is
// filled in only once the writer has run.
SheetWriteResult write_one(Job* job, uint32_t sheet, pixfmt::PngWriteResult* png_result)
{
    const uint32_t first = first_cell(*job->layout, sheet);
    const uint32_t end = end_cell(*job->layout, sheet);
    // A sheet begins once its last picture is in: the walk gives them in
    // order, so the others are then given without waiting.
    if (job->source->picture(end - 1) == nullptr)
        return SheetWriteResult::BadCell;
    SheetColours colours;
    if (!sheet_colours(job, first, end, &colours))
        return SheetWriteResult::BadCell;
    SheetWriter writer;
    SheetWriteResult result =
        sheet_begin(&writer, *job->layout, *job->cells, sheet, colours, job->sink, (*job->users)[sheet], job->encoding);
    for (uint32_t c = first; c < end && result == SheetWriteResult::Ok; ++c) {
        const SheetPicture* p = job->source->picture(c);
        if (p == nullptr)
            return SheetWriteResult::BadCell;
        result = sheet_put(&writer, *p);
    }
    *png_result = writer.png.result;
    return result;
}

void run_jobs(Job* job)
{
    const uint32_t sheets = uint32_t(job->layout->sheets.size());
    // The atomic increment gives each sheet to one thread. With 3 sheets and 2 threads, the
    // numbers 3 and 4 end the two loops.
    for (uint32_t s = job->next_sheet++; s < sheets; s = job->next_sheet++) {
        pixfmt::PngWriteResult png_result = pixfmt::PngWriteResult::Ok;
        const SheetWriteResult result = write_one(job, s, &png_result);
        if (result == SheetWriteResult::Ok)
            continue;
        std::lock_guard<std::mutex> lock(job->failed);
        // Sheets end in no fixed order, so the lowest number wins: if sheet 5 fails, then 2, then
        // 7, sheet 2 stays recorded.
        if (!job->any_failed || s < job->failure.sheet) {
            job->any_failed = true;
            job->failure = {s, result, png_result};
        }
    }
}

// Pictures that are all in memory already.
struct HeldPictures : SheetPictureSource {
    const std::vector<SheetPicture>* pictures = nullptr;
    // `cell` is not checked here: write_sheets has compared the lengths of the two lists. Nothing
    // is waited for.
    const SheetPicture* picture(uint32_t cell) override { return &(*pictures)[cell]; }
};

}  // namespace

// Defined here, where Job is complete: unique_ptr needs that to delete it.
RunningSheets::RunningSheets() = default;

RunningSheets::~RunningSheets()
{
    // Destroying an unjoined std::thread ends the program, and the workers use `job`, which is
    // freed after this body.
    for (std::thread& worker : workers)
        worker.join();
}

bool start_sheets(RunningSheets* running, const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                  SheetPictureSource* source, const pixfmt::Rgb256& palette, bool keep_alpha, unsigned threads,
                  pixfmt::PngByteSink sink, const std::vector<void*>& users, const SheetEncoding& encoding)
{
    try {
        running->job = std::make_unique<Job>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Job& job = *running->job;
    // `layout` stays null here, which keeps finish_sheets and add_sheet_thread from running the
    // job; finish_sheets then returns this failure.
    if (users.size() < layout.sheets.size()) {
        job.any_failed = true;
        job.failure = {0, SheetWriteResult::BadCell, pixfmt::PngWriteResult::Ok};
        return false;
    }
    job.layout = &layout;
    job.cells = &cells;
    job.source = source;
    job.palette = &palette;
    job.keep_alpha = keep_alpha;
    job.sink = sink;
    job.users = &users;
    job.encoding = encoding;
    const size_t wanted = std::min<size_t>(threads, layout.sheets.size());
    // Threads that cannot be had leave their share to the others, and to
    // the caller's thread in finish_sheets.
    try {
        running->workers.reserve(wanted);
        for (size_t t = 0; t < wanted; ++t)
            running->workers.emplace_back(run_jobs, &job);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return true;
}

// The list of workers has no lock, so this must not overlap finish_sheets on the same object.
bool add_sheet_thread(RunningSheets* running)
{
    if (!running->job || running->job->layout == nullptr)
        return false;
    try {
        running->workers.emplace_back(run_jobs, running->job.get());
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

SheetWriteResult finish_sheets(RunningSheets* running, SheetFailure* failure)
{
    if (!running->job) {
        if (failure != nullptr)
            *failure = {0, SheetWriteResult::NoMemory, pixfmt::PngWriteResult::Ok};
        return SheetWriteResult::NoMemory;
    }
    Job& job = *running->job;
    if (job.layout != nullptr)
        run_jobs(&job);
    // The joins come before the failure is read, since a worker may still be recording one.
    for (std::thread& worker : running->workers)
        worker.join();
    // Joined threads cannot be joined again, so the destructor must find none.
    running->workers.clear();
    if (!job.any_failed)
        return SheetWriteResult::Ok;
    if (failure != nullptr)
        *failure = job.failure;
    return job.failure.result;
}

SheetWriteResult write_sheets(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                              const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette, bool keep_alpha,
                              unsigned threads, pixfmt::PngByteSink sink, const std::vector<void*>& users,
                              SheetFailure* failure, const SheetEncoding& encoding)
{
    if (pictures.size() != cells.size()) {
        if (failure != nullptr)
            *failure = {0, SheetWriteResult::BadCell, pixfmt::PngWriteResult::Ok};
        return SheetWriteResult::BadCell;
    }
    // Declared before `running`, so destroyed after it: the threads are joined while the source
    // still stands.
    HeldPictures held;
    held.pictures = &pictures;
    RunningSheets running;
    // The caller's thread is one of them.
    start_sheets(&running, layout, cells, &held, palette, keep_alpha, threads > 0 ? threads - 1 : 0, sink, users,
                 encoding);
    // A failed start needs no check above, as finish_sheets reports it. With `threads` 4, three
    // workers run beside the caller; with 0 or 1, the caller writes alone.
    return finish_sheets(&running, failure);
}

SheetWriteResult write_sheets_to_memory(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                                        const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette,
                                        bool keep_alpha, unsigned threads,
                                        std::vector<std::vector<unsigned char>>* pngs, SheetFailure* failure,
                                        const SheetEncoding& encoding)
{
    std::vector<void*> users;
    try {
        // Sized before the addresses are taken and not resized after: a reallocation would leave
        // `users` pointing at freed vectors.
        pngs->assign(layout.sheets.size(), {});
        for (std::vector<unsigned char>& png : *pngs)
            users.push_back(&png);
    } catch (const std::bad_alloc&) {
        if (failure != nullptr)
            *failure = {0, SheetWriteResult::NoMemory, pixfmt::PngWriteResult::Ok};
        return SheetWriteResult::NoMemory;
    }
    return write_sheets(layout, cells, pictures, palette, keep_alpha, threads, pixfmt::append_png_bytes, users, failure,
                        encoding);
}

}  // namespace preview
