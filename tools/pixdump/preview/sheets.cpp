#include "tools/pixdump/preview/sheets.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace preview {

namespace {

struct Job {
    const SheetLayout* layout;
    const std::vector<SheetCellInfo>* cells;
    const std::vector<SheetPicture>* pictures;
    const pixfmt::Rgb256* palette;
    bool keep_alpha;
    pixfmt::PngByteSink sink;
    const std::vector<void*>* users;
    SheetEncoding encoding;
    std::atomic<uint32_t> next_sheet{0};
    std::mutex failed;
    SheetFailure failure;  // under `failed`
    bool any_failed = false;
};

uint32_t first_cell(const SheetLayout& layout, uint32_t sheet)
{
    return layout.rows[layout.sheets[sheet].first_row].first_cell;
}

uint32_t end_cell(const SheetLayout& layout, uint32_t sheet)
{
    const SheetRow& last = layout.rows[layout.sheets[sheet].first_row + layout.sheets[sheet].rows - 1];
    return last.first_cell + last.cells;
}

SheetWriteResult write_one(Job* job, uint32_t sheet, pixfmt::PngWriteResult* png_result)
{
    const uint32_t first = first_cell(*job->layout, sheet);
    const uint32_t end = end_cell(*job->layout, sheet);
    UsedIndices used{};
    for (uint32_t c = first; c < end; ++c) {
        const SheetPicture& p = (*job->pictures)[c];
        if (p.index != nullptr)
            mark_drawn_indices(&used, p.index, p.alpha, size_t(p.width) * p.height, p.transparent_index);
    }
    SheetColours colours;
    choose_sheet_colours(*job->palette, used, job->keep_alpha, &colours);
    SheetWriter writer;
    SheetWriteResult result =
        sheet_begin(&writer, *job->layout, *job->cells, sheet, colours, job->sink, (*job->users)[sheet], job->encoding);
    for (uint32_t c = first; c < end && result == SheetWriteResult::Ok; ++c)
        result = sheet_put(&writer, (*job->pictures)[c]);
    *png_result = writer.png.result;
    return result;
}

void run_jobs(Job* job)
{
    const uint32_t sheets = uint32_t(job->layout->sheets.size());
    for (uint32_t s = job->next_sheet++; s < sheets; s = job->next_sheet++) {
        pixfmt::PngWriteResult png_result = pixfmt::PngWriteResult::Ok;
        const SheetWriteResult result = write_one(job, s, &png_result);
        if (result == SheetWriteResult::Ok)
            continue;
        std::lock_guard<std::mutex> lock(job->failed);
        if (!job->any_failed || s < job->failure.sheet) {
            job->any_failed = true;
            job->failure = {s, result, png_result};
        }
    }
}

}  // namespace

SheetWriteResult write_sheets(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                              const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette, bool keep_alpha,
                              unsigned threads, pixfmt::PngByteSink sink, const std::vector<void*>& users,
                              SheetFailure* failure, const SheetEncoding& encoding)
{
    if (pictures.size() != cells.size() || users.size() < layout.sheets.size()) {
        if (failure != nullptr)
            *failure = {0, SheetWriteResult::BadCell, pixfmt::PngWriteResult::Ok};
        return SheetWriteResult::BadCell;
    }
    Job job;
    job.layout = &layout;
    job.cells = &cells;
    job.pictures = &pictures;
    job.palette = &palette;
    job.keep_alpha = keep_alpha;
    job.sink = sink;
    job.users = &users;
    job.encoding = encoding;
    std::vector<std::thread> workers;
    const size_t wanted = std::min<size_t>(threads, layout.sheets.size());
    // Threads that cannot be had leave their share to the others, the
    // caller's thread among them.
    try {
        for (size_t t = 1; t < wanted; ++t)
            workers.emplace_back(run_jobs, &job);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    run_jobs(&job);
    for (std::thread& worker : workers)
        worker.join();
    if (!job.any_failed)
        return SheetWriteResult::Ok;
    if (failure != nullptr)
        *failure = job.failure;
    return job.failure.result;
}

SheetWriteResult write_sheets_to_memory(const SheetLayout& layout, const std::vector<SheetCellInfo>& cells,
                                        const std::vector<SheetPicture>& pictures, const pixfmt::Rgb256& palette,
                                        bool keep_alpha, unsigned threads,
                                        std::vector<std::vector<unsigned char>>* pngs, SheetFailure* failure,
                                        const SheetEncoding& encoding)
{
    std::vector<void*> users;
    try {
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
