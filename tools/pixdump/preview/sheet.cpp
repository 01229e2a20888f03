// pixdump sheet: the selected pictures of a pair on contact sheets, one PNG
// file (SHEET.png), or several (SHEET-1.png, SHEET-2.png, ...) where one
// would pass 16,384 pixels a side. The pictures come through the decoding
// path extract uses; they are held, decoded (a byte a pixel, their
// transparent pixels marked by an index they do not draw), until the sheets
// are written, and the sheets are compressed on threads of their own, one
// sheet each. The sheets' layout needs only the pictures' sizes, which the
// TAB gives: the sheets are laid out from it before the walk and compressed
// while the pictures of later sheets are still being decoded, each picture
// checked against the TAB's word as it comes; a picture that differs (one
// that cannot be decoded, a walk that ends early) stops those sheets, and
// the run goes on as though they had never begun: the sheets are laid out
// and written from the pictures once all are in. Every sheet is
// written under a temporary name and renamed into place when all are
// complete; no existing file is replaced without --force, and on a conflict
// nothing is written at all.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/name_lookup.h"
#include "common/output_file.h"
#include "common/processors.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/preview/sheet.h"
#include "tools/pixdump/preview/atlas.h"
#include "tools/pixdump/shared/damage_report.h"
#include "tools/pixdump/shared/run_input.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_kinds.h"
#include "tools/pixdump/shared/picture_png.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/pair/selection.h"
#include "tools/pixdump/preview/sheets.h"

using pixdump::choose_transparent_index;
using pixdump::DamageReport;
using pixdump::OpenedPair;
using pixdump::PaletteFile;
using pixdump::Selection;

namespace {

// At most this many pixels are held for the sheets (a byte each, two for
// pictures that draw every index): far more than any pair's pictures, few
// enough to stay within a machine's memory.
constexpr uint64_t kMaxHeldPixels = uint64_t{1} << 30;

// A selected entry's pixels, kept until the sheets are written: the mask
// only where no index is left to mark the transparent pixels.
struct HeldCell {
    std::vector<unsigned char> indices;
    std::vector<unsigned char> mask;
    int transparent = -1;  // the index of its transparent pixels, -1 for none or for a mask
};

struct EarlySheets;

struct SheetRun {
    const pixdump::SheetOptions* options = nullptr;
    const OpenedPair* pair = nullptr;
    Selection selection;
    std::vector<preview::SheetCellInfo> cells;
    std::vector<HeldCell> held;
    std::vector<PAIR_ENTRY> damaged;  // told once no conflict stops the run
    DamageReport damage;
    uint64_t skipped = 0;
    uint64_t held_pixels = 0;
    bool failed = false;
    // Sheets begun before the walk, from the TAB's sizes; null when none
    // are (any longer). While they are, `cells` and `held` are laid out in
    // advance, the cells' statuses and pictures filled in as they come.
    EarlySheets* early = nullptr;
};

// Pictures handed from the walk to the sheets being written as it goes on.
// A thread waits only for the last picture of a sheet it takes before the
// walk is through with it, and is woken only when that picture is in.
struct Handover : preview::SheetPictureSource {
    std::mutex lock;
    std::condition_variable arrived;
    std::atomic<uint32_t> ready{0};    // the cells whose pictures are in; changed under `lock`
    std::atomic<bool> stopped{false};  // no more come; changed under `lock`
    std::vector<uint32_t> awaited;     // under `lock`: the cells threads wait for
    std::vector<preview::SheetPicture> pictures;

    const preview::SheetPicture* picture(uint32_t cell) override
    {
        if (cell < ready.load(std::memory_order_acquire) && !stopped.load(std::memory_order_acquire))
            return &pictures[cell];
        std::unique_lock<std::mutex> held(lock);
        awaited.push_back(cell);
        arrived.wait(held, [&] { return stopped.load() || cell < ready.load(); });
        awaited.erase(std::find(awaited.begin(), awaited.end(), cell));
        return stopped.load() ? nullptr : &pictures[cell];
    }
    // Cell `ready` is in.
    void add()
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> held(lock);
            const uint32_t in = ready.load() + 1;
            ready.store(in, std::memory_order_release);
            wake = std::any_of(awaited.begin(), awaited.end(), [&](uint32_t cell) { return cell < in; });
        }
        if (wake)
            arrived.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            stopped.store(true, std::memory_order_release);
        }
        arrived.notify_all();
    }
};

// The sheets begun before the walk: their files, opened; the layout the
// TAB's sizes give; the writing.
struct EarlySheets {
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<OutputFile>> outputs;
    std::vector<void*> users;
    preview::SheetLayout layout;
    std::vector<uint32_t> sheet_ends;  // each sheet's end in the list of cells
    uint32_t complete = 0;             // the sheets whose pictures are all in
    unsigned threads = 1;              // made as sheets become complete, at most
    Handover handover;
    preview::RunningSheets running;  // last: its threads are done before the rest goes

    ~EarlySheets()
    {
        // Threads still waiting for pictures give their sheets up; the
        // files not committed are removed with their owners.
        handover.stop();
        finish_sheets(&running);
    }
};

preview::SheetPicture sheet_picture(const preview::SheetCellInfo& cell, const HeldCell& held)
{
    preview::SheetPicture p;
    if (!held.indices.empty()) {
        p.width = cell.width;
        p.height = cell.height;
        p.index = held.indices.data();
        p.alpha = held.mask.empty() ? nullptr : held.mask.data();
        p.transparent_index = held.transparent;
    }
    return p;
}

bool shows_picture(const preview::SheetCellInfo& cell)
{
    return cell.status == preview::SHEET_CELL_OK || cell.status == preview::SHEET_CELL_DAMAGED;
}

// Whether `cell` takes the place the layout gave `planned`: the same
// number, a picture of the same size or none.
bool as_planned(const preview::SheetCellInfo& cell, const preview::SheetCellInfo& planned)
{
    if (cell.number != planned.number || shows_picture(cell) != shows_picture(planned))
        return false;
    return !shows_picture(cell) || (cell.width == planned.width && cell.height == planned.height);
}

// Stops the sheets begun before the walk, removes their files, and leaves
// `cells` and `held` as the walk has given them so far.
void stop_early_sheets(SheetRun* run, std::unique_ptr<EarlySheets>* early, size_t taken)
{
    early->reset();
    run->early = nullptr;
    run->cells.resize(taken);
    run->held.resize(taken);
}

// The picture's pixels into `held`, and its count of held pixels.
//   0 held; 1 out of memory; 2 past kMaxHeldPixels
int hold(SheetRun* run, const ENTRY_PICTURE& picture, HeldCell* held)
{
    const size_t pixels = size_t(picture.width) * picture.height;
    bool has_transparent = false;
    held->transparent =
        choose_transparent_index(picture.indices, picture.mask, pixels, picture.background, &has_transparent);
    const bool masked = has_transparent && held->transparent < 0;
    run->held_pixels += masked ? 2 * uint64_t{pixels} : pixels;
    if (run->held_pixels > kMaxHeldPixels)
        return 2;
    try {
        held->indices.assign(picture.indices, picture.indices + pixels);
        if (held->transparent >= 0) {
            for (size_t i = 0; i < pixels; ++i)
                if (picture.mask[i] != 0)
                    held->indices[i] = static_cast<unsigned char>(held->transparent);
        }
        if (masked)
            held->mask.assign(picture.mask, picture.mask + pixels);
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        return 1;
    }
    return 0;
}

int cell_status(entry::Status status)
{
    switch (status) {
    case entry::Status::Ok:
        return preview::SHEET_CELL_OK;
    case entry::Status::Leak:
    case entry::Status::Truncated:
        return preview::SHEET_CELL_DAMAGED;
    case entry::Status::Empty:
        return preview::SHEET_CELL_EMPTY;
    default:  // skipped, and the entry a 4bpp walk ended on
        return preview::SHEET_CELL_SKIPPED;
    }
}

struct SheetSink : EntrySink {
    SheetRun* run = nullptr;
    std::unique_ptr<EarlySheets>* early = nullptr;
    size_t taken = 0;  // cells given

    bool wants_pixels(uint32_t number) override { return !run->failed && selection_has(run->selection, number); }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        if (run->failed || !selection_has(run->selection, entry.number) || entry.number >= run->pair->count)
            return;
        if (report_undecoded(*run->pair, entry)) {
            run->failed = true;
            return;
        }
        preview::SheetCellInfo cell;
        cell.number = entry.number;
        cell.status = cell_status(entry.status);
        HeldCell held;
        int kept = 0;
        if (picture != nullptr) {
            cell.width = picture->width;
            cell.height = picture->height;
            kept = hold(run, *picture, &held);
        } else {
            if (cell.status != preview::SHEET_CELL_EMPTY)
                cell.status = preview::SHEET_CELL_SKIPPED;
            ++run->skipped;
        }
        if (run->early != nullptr && (kept != 0 || taken >= run->cells.size() || !as_planned(cell, run->cells[taken])))
            stop_early_sheets(run, early, taken);
        try {
            if (kept == 0 && run->early != nullptr) {
                run->cells[taken] = cell;
                run->held[taken] = std::move(held);
                EarlySheets& sheets = *run->early;
                sheets.handover.pictures[taken] = sheet_picture(cell, run->held[taken]);
                sheets.handover.add();
                // A thread is made for a sheet once its pictures are all
                // in, not before: it would only wait.
                if (sheets.complete < sheets.sheet_ends.size() && taken + 1 == sheets.sheet_ends[sheets.complete]) {
                    ++sheets.complete;
                    if (sheets.running.workers.size() < sheets.threads)
                        preview::add_sheet_thread(&sheets.running);
                }
            } else if (kept == 0) {
                run->cells.push_back(cell);
                run->held.push_back(std::move(held));
            }
            if (kept == 0) {
                ++taken;
                if (picture != nullptr && entry::damaged(entry.status))
                    run->damaged.push_back(entry);
            }
        } catch (const std::bad_alloc&) {
            kept = 1;
        } catch (const std::length_error&) {
            kept = 1;
        }
        if (kept == 2)
            report_too_many_pixels(*run->pair, "pictures", kMaxHeldPixels, "draw", "draw fewer with --pictures");
        else if (kept == 1)
            modern::report_out_of_memory(kProgram, run->pair->files.pixel,
                                         "picture " + std::to_string(entry.number) + ": cannot hold it for the sheet");
        run->failed = kept != 0;
    }
};

// The sheets' bytes go straight into their files.
int to_output(void* user, const unsigned char* bytes, size_t length)
{
    return output_write(static_cast<OutputFile*>(user), bytes, length) == OUTPUT_OK ? 0 : 1;
}

// A thread for each sheet: a sheet's compression is one stream. On one
// processor (as `taskset` sets them) one thread; on more, up to twice as
// many threads as processors, so that a number of sheets the processors do
// not divide shares them out evenly rather than leaving a last round to a
// few of them.
unsigned sheet_threads(size_t sheets)
{
    const size_t processors = usable_processors();
    return unsigned(std::min<size_t>(processors == 1 ? 1 : 2 * processors, sheets));
}

// Opens the sheets' files, before the threads, so that each is in the table
// of files removed on a signal; false after the message when `report`.
bool open_sheet_files(const std::vector<std::string>& paths, bool force, bool report,
                      std::vector<std::unique_ptr<OutputFile>>* outputs, std::vector<void*>* users)
{
    for (size_t s = 0; s < paths.size(); ++s) {
        outputs->push_back(std::make_unique<OutputFile>());
        users->push_back(outputs->back().get());
    }
    for (size_t s = 0; s < paths.size(); ++s) {
        // One sheet may go to a device or pipe; a set of them only to files.
        const int opened = output_open((*outputs)[s].get(), paths[s], modern::publishing_mode(force),
                                       paths.size() == 1 ? OUTPUT_ALONE : OUTPUT_WITH_OTHERS);
        if (opened != OUTPUT_OK) {
            if (report)
                modern::report_output(kProgram, paths[s], opened, (*outputs)[s]->error);
            return false;
        }
    }
    return true;
}

// Tells how the writing of the sheets went and commits their files; false
// after the message.
bool commit_sheet_files(preview::SheetWriteResult result, const preview::SheetFailure& failure,
                        const std::vector<std::string>& paths, const std::vector<std::unique_ptr<OutputFile>>& outputs)
{
    if (result != preview::SheetWriteResult::Ok) {
        const std::string& path = paths[failure.sheet];
        if (failure.png_result == pixfmt::PngWriteResult::OutputFailed)
            modern::report_output(kProgram, path, OUTPUT_CANNOT_WRITE, outputs[failure.sheet]->error);
        else
            modern::report(kProgram, path, "cannot make the sheet",
                           result == preview::SheetWriteResult::NoMemory
                               ? modern::kOutOfMemory
                               : pixfmt::png_write_result_text(failure.png_result));
        return false;
    }
    // All closed whole before any takes its name, and renamed together, so
    // that a run does not leave the first sheets of a set beside older ones.
    std::vector<OutputFile*> committing;
    for (const auto& output : outputs)
        committing.push_back(output.get());
    size_t failed = 0;
    const int committed = output_commit_together(committing.data(), committing.size(), &failed);
    if (committed != OUTPUT_OK) {
        modern::report_output(kProgram, paths[failed], committed, outputs[failed]->error);
        return false;
    }
    return true;
}

// Writes every sheet of `layout`; false after the message.
bool write_sheet_files(SheetRun* run, const preview::SheetLayout& layout, const pixfmt::Rgb256& palette,
                       const std::vector<std::string>& paths)
{
    std::vector<preview::SheetPicture> pictures;
    std::vector<std::unique_ptr<OutputFile>> outputs;
    std::vector<void*> users;
    try {
        for (size_t c = 0; c < run->cells.size(); ++c)
            pictures.push_back(sheet_picture(run->cells[c], run->held[c]));
        if (!open_sheet_files(paths, run->options->force, true, &outputs, &users))
            return false;
    } catch (const std::bad_alloc&) {
        modern::report_out_of_memory(kProgram, paths.front(), "cannot write");
        return false;
    }
    preview::SheetFailure failure;
    const preview::SheetWriteResult result =
        preview::write_sheets(layout, run->cells, pictures, palette, run->options->alpha, sheet_threads(paths.size()),
                              to_output, users, &failure);
    return commit_sheet_files(result, failure, paths, outputs);
}

// The cells the TAB promises: each selected entry, in TAB order, with the
// size the TAB gives it (4bpp: raised as its walk raises it), a picture
// where that size is not 0 and it starts inside the pixel file. False for
// none, or a TAB too short for its count.
bool planned_cells(const SheetRun& run, std::vector<preview::SheetCellInfo>* cells)
{
    const OpenedPair& pair = *run.pair;
    const pixdump::PairKindRecord& kind = pixdump::pair_kind(pair.kind);
    const uint64_t lead = uint64_t(kind.tab_leading_entries) * kind.tab_entry_size;
    if (kind.tab_entry_size < 6 || lead + uint64_t(pair.count) * kind.tab_entry_size > pair.tab_bytes.size())
        return false;
    const uint64_t pixel_length = kind.pixel_bytes(pair).size();
    for (uint32_t n = 0; n < pair.count; ++n) {
        if (!selection_has(run.selection, n))
            continue;
        const unsigned char* entry = pair.tab_bytes.data() + lead + uint64_t(n) * kind.tab_entry_size;
        preview::SheetCellInfo cell;
        cell.number = n;
        cell.width = kind.width_raised_to_8 ? (uint32_t(entry[4]) + 7) / 8 * 8 : entry[4];
        cell.height = entry[5];
        cell.status = preview::SHEET_CELL_OK;
        if (cell.width == 0 || cell.height == 0 || kind.entry_offset(pair, n) >= pixel_length) {
            cell = preview::SheetCellInfo{};
            cell.number = n;
            cell.status = preview::SHEET_CELL_SKIPPED;
        }
        cells->push_back(cell);
    }
    return !cells->empty();
}

// Whether the sheets' files can be opened before the walk without a word to
// anyone: their folder is there, and every name is free or, with --force, a
// file to replace (never a device or pipe, which would be written through
// before the walk has told whether there is anything to write).
bool nothing_in_the_way(const std::string& folder, const std::vector<std::string>& paths, bool force)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(fs::path(folder), error))
        return false;
    for (const std::string& given : paths) {
        std::string path;
        if (output_name(given, &path) != OUTPUT_OK)
            return false;
        const fs::file_status status = fs::symlink_status(fs::path(path), error);
        if (status.type() == fs::file_type::not_found)
            continue;
        if (error || !force || status.type() != fs::file_type::regular)
            return false;
    }
    return true;
}

// Begins the sheets before the walk where the TAB tells their layout and
// nothing stands in the way of their files: `run`'s cells are then laid out
// in advance. Null where they are not begun, which is never told: the run
// then lays them out after the walk.
std::unique_ptr<EarlySheets> begin_early_sheets(SheetRun* run, const preview::SheetOptions& options,
                                                const pixfmt::Rgb256& palette)
{
    try {
        std::unique_ptr<EarlySheets> early = std::make_unique<EarlySheets>();
        std::vector<preview::SheetCellInfo> cells;
        if (!planned_cells(*run, &cells) ||
            preview::plan_sheets(cells, options, &early->layout) != preview::SheetLayoutResult::Ok)
            return nullptr;
        const size_t sheets = early->layout.sheets.size();
        for (size_t s = 0; s < sheets; ++s)
            early->paths.push_back(pixdump::sheet_path(run->options->output, s, sheets));
        if (!nothing_in_the_way(pixdump::folder_of(run->options->output), early->paths, run->options->force) ||
            !open_sheet_files(early->paths, run->options->force, false, &early->outputs, &early->users))
            return nullptr;
        early->handover.pictures.resize(cells.size());
        early->threads = sheet_threads(sheets);
        // A thread for each sheet and the caller's: no waiting thread
        // needs room made for it.
        early->handover.awaited.reserve(size_t(early->threads) + 1);
        for (const preview::SheetBounds& sheet : early->layout.sheets) {
            const preview::SheetRow& last = early->layout.rows[sheet.first_row + sheet.rows - 1];
            early->sheet_ends.push_back(last.first_cell + last.cells);
        }
        run->held.resize(cells.size());
        run->cells = std::move(cells);
        if (!preview::start_sheets(&early->running, early->layout, run->cells, &early->handover, palette,
                                   run->options->alpha, 0, to_output, early->users)) {
            run->cells.clear();
            run->held.clear();
            return nullptr;
        }
        run->early = early.get();
        return early;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    run->cells.clear();
    run->held.clear();
    return nullptr;
}

// Ends the sheets begun before the walk; false after the message.
bool write_early_sheets(EarlySheets* early)
{
    preview::SheetFailure failure;
    const preview::SheetWriteResult result = preview::finish_sheets(&early->running, &failure);
    return commit_sheet_files(result, failure, early->paths, early->outputs);
}

}  // namespace

std::string pixdump::sheet_path(const std::string& path, size_t sheet, size_t sheets)
{
    if (sheets == 1)
        return path;
    const std::string last = std::to_string(sheets);
    std::string number = std::to_string(sheet + 1);
    number.insert(0, last.size() - number.size(), '0');
    const size_t dot = path.size() - 4;
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

bool pixdump::names_a_png_file(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 4 && ends_with_ignoring_case(name, ".png");
}

std::string pixdump::folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

int pixdump::run_sheet(const SheetOptions& options)
{
    if (!names_a_png_file(options.output)) {
        modern::report_usage(kProgram, "-o " + options.output +
                                           ": a sheet is a PNG file; give a name that ends in .png, such as sheet.png");
        return PIXDUMP_EXIT_USAGE;
    }
    if (options.atlas && (options.scale != 1 || options.alpha)) {
        modern::report_usage(kProgram, std::string(options.scale != 1 ? "--scale" : "--alpha") +
                                           ": an atlas sheet is drawn at scale 1 with its transparent pixels "
                                           "transparent; leave it out with --atlas");
        return PIXDUMP_EXIT_USAGE;
    }
    RunInput input;
    if (const int failed = open_run_input(options.pair, options.kind, options.palette, options.pictures, &input))
        return failed;
    if (const int failed = load_run_input("--pictures " + options.pictures, options.full_range, &input))
        return failed;
    if (options.atlas)
        return run_atlas_sheet(options, &input);
    SheetRun run;
    run.options = &options;
    preview::SheetOptions sheet_options;
    sheet_options.columns = options.columns;
    sheet_options.scale = options.scale;
    sheet_options.alpha = options.alpha;
    OpenedPair& pair = input.pair;
    const PaletteFile& palette = input.palette;
    run.pair = &pair;
    run.selection = input.selection;

    std::unique_ptr<EarlySheets> early = begin_early_sheets(&run, sheet_options, palette.scaled);
    SheetSink sink;
    sink.run = &run;
    sink.early = &early;
    const pixdump::EntriesResult walked = run_pair_entries(&pair, sink);
    if (run.early != nullptr && sink.taken != run.cells.size())  // the walk ended early
        stop_early_sheets(&run, &early, sink.taken);
    run.failed = report_walk_end(walked, pair, run.failed);
    if (run.failed)
        return PIXDUMP_EXIT_FAILED;
    if (run.cells.empty()) {
        modern::report(kProgram, pair.files.tab, "no entries to draw");
        return PIXDUMP_EXIT_FAILED;
    }

    preview::SheetLayout layout;
    size_t too_large = 0;
    const preview::SheetLayoutResult planned = preview::plan_sheets(run.cells, sheet_options, &layout, &too_large);
    if (planned == preview::SheetLayoutResult::TooLarge) {
        modern::report_usage(kProgram, "--scale " + std::to_string(options.scale) + ": picture " +
                                           std::to_string(run.cells[too_large].number) +
                                           " does not fit in a sheet of " + std::to_string(preview::kMaxSheetSide) +
                                           " pixels a side");
        return PIXDUMP_EXIT_USAGE;
    }
    if (planned != preview::SheetLayoutResult::Ok) {
        modern::report_out_of_memory(kProgram, options.output, "cannot lay out the sheet");
        return PIXDUMP_EXIT_FAILED;
    }

    std::vector<std::string> paths;
    for (size_t s = 0; s < layout.sheets.size(); ++s)
        paths.push_back(sheet_path(options.output, s, layout.sheets.size()));
    const std::string folder = folder_of(options.output);
    if (make_output_folder(folder) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (!names_are_free(paths, options.force, paths.size() == 1))
        return PIXDUMP_EXIT_FAILED;
    for (const PAIR_ENTRY& entry : run.damaged)
        report_damage(&run.damage, pair.files.pixel, entry, "drawn as decoded, framed in red");
    end_damage_report(run.damage, pair.files.pixel, "drawn as decoded, framed in red");
    if (run.early != nullptr ? !write_early_sheets(run.early) : !write_sheet_files(&run, layout, palette.scaled, paths))
        return PIXDUMP_EXIT_FAILED;
    if (!options.quiet) {
        const std::string files = paths.size() == 1 ? paths.front() : paths.front() + " to " + paths.back();
        modern::say(kProgram, modern::counted(run.cells.size() - run.skipped, "picture", "pictures") + " on " +
                                  modern::counted(paths.size(), "sheet", "sheets") + ", " + files + "; " +
                                  std::to_string(run.skipped) + " skipped, " + std::to_string(run.damage.count) +
                                  " damaged");
    }
    return PIXDUMP_EXIT_OK;
}
