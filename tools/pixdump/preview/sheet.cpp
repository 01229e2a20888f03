// pixdump sheet: the selected pictures of a pair on contact sheets, one PNG
// file (SHEET.png), or several (SHEET-1.png, SHEET-2.png, ...) where one
// would pass 16,384 pixels a side. The pictures come through the decoding
// path extract uses; they are held, decoded (a byte a pixel, their
// transparent pixels marked by an index they do not draw), until the sheets
// are written, and the sheets are compressed on as many threads as the
// machine has cores, one sheet each. Every sheet is
// written under a temporary name and renamed into place when all are
// complete; no existing file is replaced without --force, and on a conflict
// nothing is written at all.
#include <algorithm>
#include <cstdio>
#include <memory>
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
};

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
        try {
            if (kept == 0) {
                run->cells.push_back(cell);
                run->held.push_back(std::move(held));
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

// A thread for each sheet, as many as the processors the process may use
// (as `taskset` sets them): a sheet's compression is one stream.
unsigned sheet_threads(size_t sheets)
{
    return unsigned(std::min<size_t>(usable_processors(), sheets));
}

// Writes every sheet of `layout`; false after the message.
bool write_sheet_files(SheetRun* run, const preview::SheetLayout& layout, const pixfmt::Rgb256& palette,
                       const std::vector<std::string>& paths)
{
    std::vector<preview::SheetPicture> pictures;
    std::vector<std::unique_ptr<OutputFile>> outputs;
    std::vector<void*> users;
    try {
        for (size_t c = 0; c < run->cells.size(); ++c) {
            preview::SheetPicture p;
            const HeldCell& held = run->held[c];
            if (!held.indices.empty()) {
                p.width = run->cells[c].width;
                p.height = run->cells[c].height;
                p.index = held.indices.data();
                p.alpha = held.mask.empty() ? nullptr : held.mask.data();
                p.transparent_index = held.transparent;
            }
            pictures.push_back(p);
        }
        for (size_t s = 0; s < paths.size(); ++s) {
            outputs.push_back(std::make_unique<OutputFile>());
            users.push_back(outputs.back().get());
        }
    } catch (const std::bad_alloc&) {
        modern::report_out_of_memory(kProgram, paths.front(), "cannot write");
        return false;
    }
    // Opened here, before the threads, so that each is in the table of
    // files removed on a signal; written on the threads; committed in order.
    for (size_t s = 0; s < paths.size(); ++s) {
        // One sheet may go to a device or pipe; a set of them only to files.
        const int opened = output_open(outputs[s].get(), paths[s], modern::publishing_mode(run->options->force),
                                       paths.size() == 1 ? OUTPUT_ALONE : OUTPUT_WITH_OTHERS);
        if (opened != OUTPUT_OK) {
            modern::report_output(kProgram, paths[s], opened, outputs[s]->error);
            return false;
        }
    }
    preview::SheetFailure failure;
    const preview::SheetWriteResult result =
        preview::write_sheets(layout, run->cells, pictures, palette, run->options->alpha, sheet_threads(paths.size()),
                              to_output, users, &failure);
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

    SheetSink sink;
    sink.run = &run;
    if (const int failed = walk_run_pictures(&pair, sink, &run.failed))
        return failed;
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
    if (!write_sheet_files(&run, layout, palette.scaled, paths))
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
