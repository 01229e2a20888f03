// pixdump extract: the selected pictures of a pair as PNG (or the classic
// BMP) files in a folder, and palette.gpl and pixdump.json (with --gallery
// index.html too) beside them. A new name is created exclusively and written in place (the
// quickest way to a new file); every file the run made is listed in one
// batch and removed again if the run fails or is stopped, so that a
// conflict (an earlier file, another run into the same folder) ends the run
// with nothing of it left. The manifest is written whole under no name and
// takes its name last, with no-replace semantics: a folder with a
// pixdump.json holds a complete extraction, one without it (a run killed
// outright) an incomplete one. With --force an existing file is replaced
// through a temporary and a rename; a device, pipe or folder under a name is
// never written or replaced.
#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <new>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "common/checked_size.h"
#include "common/name_lookup.h"
#include "common/output_file.h"
#include "tools/actordump/levsprites.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/extract/extract.h"
#include "tools/pixdump/shared/damage_report.h"
#include "tools/pixdump/extract/encode_pool.h"
#include "tools/pixdump/extract/folder_lock.h"
#include "tools/pixdump/shared/manifest/manifest_write.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/preview/gallery.h"
#include "tools/pixdump/preview/gallery_walks.h"
#include "tools/pixdump/shared/progress_bar.h"
#include "tools/pixdump/shared/run_input.h"
#include "tools/pixdump/pair/selection.h"

using pixdump::add_encode_job;
using pixdump::encode_jobs_in_flight;
using pixdump::EncodeJob;
using pixdump::EncodePool;
using pixdump::JobOutcome;
using pixdump::kManifestName;
using pixdump::manifest_entry;
using pixdump::ManifestEntry;
using pixdump::name_is_free;
using pixdump::name_taken;
using pixdump::new_encode_job;
using pixdump::output_path;
using pixdump::picture_name;
using pixdump::publish_run_file;
using pixdump::recycle_encode_job;
using pixdump::shared_with;
using pixdump::SharedOffsets;
using pixdump::take_encoded_job;

namespace {

namespace fs = std::filesystem;

// Jobs in flight per thread, and at least: enough to keep the threads busy
// and to wake the caller for several at once, few enough for the memory
// bound (a job holds at most about 200 KB). With 16 the PNG writers often
// waited for the encoders: 32 made the run 0.80 x as long, 64 no shorter.
constexpr size_t kJobsPerWorker = 2;
constexpr size_t kLeastJobs = 32;
// The manifest's text is written in pieces of about this size.
constexpr size_t kManifestBlock = 64 * 1024;

// The pair's INF file, when there is one, for --group and the manifest.
// One of more groups than it may hold is not read: *unread receives their
// count (0 when it was read), and the manifest says it does not record it.
//   0 read or none; 1 --inf names no file, the file cannot be read, or
//   --group on one not read; 2 --group without an INF file (each reported)
int read_pair_inf(const pixdump::ExtractOptions& options, const pixdump::OpenedPair& pair, std::string* path,
                  LEVSPRITESINF* table, std::vector<unsigned char>* tail, uint64_t* unread)
{
    *unread = 0;
    switch (pixdump::find_inf(options.inf, pair.files.base, path)) {
    case pixdump::InfFind::Failed:
        return PIXDUMP_EXIT_FAILED;
    case pixdump::InfFind::None:
        path->clear();
        if (options.has_group) {
            modern::report_usage(kProgram,
                                 "no INF file " + pair.files.base + ".inf beside the pair; name one with --inf");
            return PIXDUMP_EXIT_USAGE;
        }
        return PIXDUMP_EXIT_OK;
    case pixdump::InfFind::Found:
        break;
    }
    uint64_t values = 0;
    const pixdump::InfRead read = pixdump::read_inf(*path, table, tail, &values);
    if (read == pixdump::InfRead::Failed)
        return PIXDUMP_EXIT_FAILED;
    if (read == pixdump::InfRead::TooMany) {
        if (options.has_group) {
            pixdump::report_too_many_groups(*path, "not read", values);
            return PIXDUMP_EXIT_FAILED;
        }
        *unread = values;
    }
    return PIXDUMP_EXIT_OK;
}

// The pictures of group `group` of the INF file: the range actordump
// reports for it, and in *what the option as messages name it, for the
// check against the pair (load_run_input).
int group_selection(const pixdump::ExtractOptions& options, const pixdump::OpenedPair& pair, const std::string& inf,
                    const LEVSPRITESINF& table, pixdump::Selection* selection, std::string* what)
{
    if (options.group >= table.count) {
        modern::report_usage(kProgram, "--group " + std::to_string(options.group) + ": " + inf + " has " +
                                           modern::counted(table.count, "group", "groups") + ", 0" +
                                           (table.count > 1 ? " to " + std::to_string(table.count - 1) : ""));
        return PIXDUMP_EXIT_USAGE;
    }
    const uint32_t first = table.groups[options.group];
    uint32_t end = table.groups[size_t(options.group) + 1];
    // The last group runs to the end of the pair, whatever its size.
    const bool last = options.group + 1 == table.count;
    const std::string pictures = end <= first ? "no pictures"
                                 : last       ? "pictures " + std::to_string(first) + " to the end"
                                              : "pictures " + std::to_string(first) + " to " + std::to_string(end - 1);
    if (last)
        end = std::min(end, pair.count);
    *selection = pixdump::range_selection(first, end);
    *what = "--group " + std::to_string(options.group) + " (" + inf + ": " + pictures + ")";
    return PIXDUMP_EXIT_OK;
}

struct ExtractRun {
    const pixdump::ExtractOptions* options = nullptr;
    const pixdump::OpenedPair* pair = nullptr;
    const pixdump::PaletteFile* palette = nullptr;
    pixdump::Selection selection;
    const pixdump::PictureFormatRow* format = nullptr;  // --format's row
    int digits = 4;
    OutputBatch made;                 // the files this run created
    bool masks_listed = false;        // the folder was listed for earlier masks
    std::set<std::string> old_masks;  // the masks the listing found
    std::set<std::string> capitals;   // the folder's names in capitals, in lower case (run_file_path)
    OutputFile manifest;
    std::string manifest_text;  // not yet written
    bool any_entries = false;
    SharedOffsets offsets;
    EncodePool pool;
    size_t max_jobs = 1;
    pixdump::ProgressBar bar;
    bool failed = false;
    uint64_t written = 0;
    uint64_t skipped = 0;
    pixdump::DamageReport damage;
    pixdump::ExtractTally* tally = nullptr;      // the caller's, when given
    std::vector<preview::GalleryEntry> gallery;  // the selected entries, with --gallery
};

void say(ExtractRun* run, const std::string& file, const std::string& what, const std::string& reason = "")
{
    progress_erase(&run->bar);
    modern::report(kProgram, file, what, reason);
}

bool flush_manifest(ExtractRun* run, bool all)
{
    if (run->manifest_text.empty() || (!all && run->manifest_text.size() < kManifestBlock))
        return true;
    const int r = output_write(&run->manifest, run->manifest_text.data(), run->manifest_text.size());
    run->manifest_text.clear();
    if (r == OUTPUT_OK)
        return true;
    progress_erase(&run->bar);
    modern::report_output(kProgram, run->manifest.path, r, run->manifest.error);
    run->failed = true;
    return false;
}

// The selected entry's card on the gallery page: its file's size, or for
// none the TAB's.
bool add_to_gallery(ExtractRun* run, const PAIR_ENTRY& entry, const std::string& file, const std::string& mask,
                    uint32_t width, uint32_t height)
{
    preview::GalleryEntry card;
    card.number = entry.number;
    card.file = file;
    card.mask = mask;
    card.width = file.empty() ? uint32_t(std::max(entry.width, 0)) : width;
    card.height = file.empty() ? uint32_t(std::max(entry.height, 0)) : height;
    card.offset = entry.offset;
    card.status = entry::status_name(entry.status);
    try {
        run->gallery.push_back(std::move(card));
    } catch (const std::bad_alloc&) {
        say(run, output_path(run->options->dir, preview::kGalleryName), "cannot make the page", modern::kOutOfMemory);
        run->failed = true;
        return false;
    }
    return true;
}

// An entry whose files are made (or that has none): its files written, its
// line in the manifest, its card on the gallery page. `width` and `height`
// are its picture file's.
void finish_entry(ExtractRun* run, const PAIR_ENTRY& entry, const std::string& file, const std::string& mask,
                  int transparent, uint32_t width = 0, uint32_t height = 0)
{
    if (run->failed)
        return;
    const bool selected = selection_has(run->selection, entry.number) && entry.number < run->pair->count;
    if (selected) {
        if (file.empty())
            ++run->skipped;
        else
            ++run->written;
        if (!file.empty() && entry::damaged(entry.status))
            report_damage(&run->damage, run->pair->files.pixel, entry, "written as decoded", &run->bar);
        progress_step(&run->bar);
        if (run->tally != nullptr && run->tally->pictures_done != nullptr)
            ++*run->tally->pictures_done;
        if (run->options->gallery && !add_to_gallery(run, entry, file, mask, width, height))
            return;
    }
    ManifestEntry line;
    line.entry = entry;
    line.file = file;
    line.mask = mask;
    line.transparent = transparent;
    line.shares = shared_with(run->offsets, entry);
    if (const unsigned char* rest = pixdump::jty_rest(*run->pair, entry.number))
        line.tab_rest.assign(rest, rest + pixdump::kJtyRestSize);
    run->manifest_text += manifest_entry(line, !run->any_entries);
    run->any_entries = true;
    flush_manifest(run, false);
}

// A mask of an earlier run must not stand beside a picture that has none
// (pack would take it for the picture's): without --force it is a conflict,
// with --force it goes. The folder's listing, where it could be made, says
// which masks there were; where it could not, each name is looked at.
bool no_earlier_mask(ExtractRun* run, uint32_t number)
{
    if (run->masks_listed && run->old_masks.empty())
        return true;
    const std::string name = picture_name(number, run->digits, ".mask.png");
    if (run->masks_listed && !name_taken(run->old_masks, name))
        return true;
    const std::string path = output_path(run->options->dir, name);
    std::error_code error;
    if (!run->options->force) {
        if (fs::symlink_status(fs::path(path), error).type() == fs::file_type::not_found)
            return true;
        progress_erase(&run->bar);
        modern::report_output(kProgram, path, OUTPUT_EXISTS, EEXIST);
        run->failed = true;
        return false;
    }
    const int removed = output_remove_stale(path, &error);
    if (removed == OUTPUT_OK)
        return true;
    progress_erase(&run->bar);
    if (removed == OUTPUT_CANNOT_REMOVE)
        modern::report(kProgram, path, "cannot remove the earlier mask", error.message());
    else
        modern::report_output(kProgram, path, OUTPUT_NOT_REGULAR, 0);
    run->failed = true;
    return false;
}

// A job's files are in place (or it failed): the entry's line and card, or
// the message, in TAB order.
void write_encoded(ExtractRun* run, EncodeJob* job)
{
    if (run->failed)
        return;
    const PAIR_ENTRY& entry = job->entry;
    if (!job->has_picture) {
        finish_entry(run, entry, "", "", -1);
        return;
    }
    switch (job->outcome) {
    case JobOutcome::Written:
        finish_entry(run, entry, job->name, job->mask_name, run->format->keeps_transparency ? job->png.transparent : -1,
                     job->width, job->height);
        return;
    case JobOutcome::CannotEncode:
        if (run->format->format == pixdump::PictureFormat::Png)
            say(run, run->pair->files.pixel, "picture " + std::to_string(entry.number) + ": cannot make its PNG file",
                pixfmt::png_write_result_text(static_cast<pixfmt::PngWriteResult>(job->result)));
        else
            say(run, run->pair->files.pixel, "picture " + std::to_string(entry.number) + ": cannot make its BMP file",
                job->result == BMP_NO_MEMORY ? modern::kOutOfMemory : "a size BMP cannot hold");
        break;
    case JobOutcome::CannotSave:
        progress_erase(&run->bar);
        modern::report_output(kProgram, job->failed_path, job->save_result, job->error);
        break;
    }
    run->failed = true;
}

void drain(ExtractRun* run, bool wait_for_all)
{
    for (;;) {
        const bool must_wait = wait_for_all || encode_jobs_in_flight(&run->pool) >= run->max_jobs;
        // Woken for half the jobs in flight at once, not for each.
        std::unique_ptr<EncodeJob> job = take_encoded_job(&run->pool, must_wait, run->max_jobs / 2);
        if (!job)
            return;
        write_encoded(run, job.get());
        recycle_encode_job(&run->pool, std::move(job));
    }
}

// The picture's pixels into the job, which keeps them for its worker.
bool copy_picture(EncodeJob* job, const ENTRY_PICTURE* picture)
{
    if (picture == nullptr)
        return true;
    const size_t pixels = size_t(picture->width) * picture->height;
    try {
        job->indices.assign(picture->indices, picture->indices + pixels);
        if (picture->mask != nullptr)
            job->mask.assign(picture->mask, picture->mask + pixels);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    job->has_picture = true;
    return true;
}

struct ExtractSink : EntrySink {
    ExtractRun* run = nullptr;

    bool wants_pixels(uint32_t number) override { return !run->failed && selection_has(run->selection, number); }
    int mask_wanted() override { return run->format->mask_wanted; }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        if (run->failed)
            return;
        const bool selected = selection_has(run->selection, entry.number);
        if (selected && entry.status == entry::Status::NoMemory) {
            say(run, run->pair->files.pixel, "picture " + std::to_string(entry.number) + ": cannot decode",
                modern::kOutOfMemory);
            run->failed = true;
            return;
        }
        std::unique_ptr<EncodeJob> job = new_encode_job(&run->pool);
        if (!job || !copy_picture(job.get(), selected ? picture : nullptr)) {
            say(run, run->pair->files.pixel, "picture " + std::to_string(entry.number) + ": cannot encode",
                modern::kOutOfMemory);
            run->failed = true;
            return;
        }
        job->entry = entry;
        if (job->has_picture) {
            job->width = picture->width;
            job->height = picture->height;
            job->background = picture->background;
            job->preferred = picture->background;
        } else if (selected && run->format->writes_empty && entry.status == entry::Status::Empty) {
            // The classic tools write a BMP file for a 4bpp picture of no pixels too.
            job->has_picture = true;
            job->width = uint32_t(entry.width % 8 != 0 ? entry.width / 8 * 8 + 8 : entry.width);
            job->height = uint32_t(entry.height);
        }
        if (job->has_picture) {
            job->name = picture_name(entry.number, run->digits, run->format->extension);
            // Checked before the picture is handed over, whether or not it
            // gets a mask of its own: an earlier mask is a conflict either way.
            if (!no_earlier_mask(run, entry.number))
                return;
        }
        add_encode_job(&run->pool, std::move(job));
        drain(run, false);
    }
};

// Before any work, the names a conflict would otherwise show only at the
// end: the manifest's and the gallery page's. With --force an earlier
// manifest goes now: until the new one is written the folder is not a
// complete extraction, whatever pictures are replaced before a failure.
bool ready_for_manifest(ExtractRun* run, const std::string& manifest_path, const std::string& page_path,
                        const std::string& editor_palette_path)
{
    if (!run->options->force)
        return name_is_free(manifest_path) && name_is_free(editor_palette_path) &&
               (!run->options->gallery || name_is_free(page_path));
    std::error_code error;
    const int removed = output_remove_stale(manifest_path, &error);
    if (removed == OUTPUT_NOT_REGULAR)
        modern::report_output(kProgram, manifest_path, OUTPUT_NOT_REGULAR, 0);
    else if (removed == OUTPUT_CANNOT_REMOVE)
        modern::report(kProgram, manifest_path, "cannot remove the earlier manifest", error.message());
    return removed == OUTPUT_OK;
}

// The gallery page, among the run's files, before the manifest; with the
// walks of the groups of `groups` where the pair has an INF file.
bool write_page(ExtractRun* run, const std::string& page_path, const LEVSPRITESINF* groups)
{
    std::string page;
    std::vector<preview::GalleryWalk> walks;
    size_t more_walks = 0;
    if ((groups != nullptr &&
         !preview::plan_gallery_walks(*groups, run->pair->count, run->gallery, &walks, &more_walks)) ||
        preview::build_gallery_page(run->gallery, run->pair->files.base, kManifestName, &page, &walks, more_walks) !=
            preview::GalleryResult::Ok) {
        modern::report_out_of_memory(kProgram, page_path, "cannot make the page");
        return false;
    }
    int error = 0;
    const int r = publish_run_file(page_path, page.data(), page.size(), run->options->force, &run->made, &error);
    return modern::report_output(kProgram, page_path, r, error) == modern::kOutputWritten;
}

// The palette as editors load it, among the run's files, before the
// manifest: the colours the pictures have, the pair's transparent index
// named.
bool write_editor_palette(ExtractRun* run, const std::string& path)
{
    std::vector<unsigned char> bytes;
    const pixfmt::EditorPalette palette =
        editor_palette(*run->palette, pixdump::pair_kind(run->pair->kind).transparent);
    if (pixfmt::write_palette_file(palette, pixfmt::PaletteFileFormat::Gimp, &bytes) !=
        pixfmt::PaletteWriteResult::Ok) {
        modern::report_out_of_memory(kProgram, path, "cannot make the palette");
        return false;
    }
    int error = 0;
    const int r = publish_run_file(path, bytes.data(), bytes.size(), run->options->force, &run->made, &error);
    return modern::report_output(kProgram, path, r, error) == modern::kOutputWritten;
}

// Freed memory stays with the process instead of going back to the system
// after every picture (a run without workers gave back and took again its
// top of heap for each: 4 brk calls and 5 page faults a picture): up to
// 8 MiB of free heap is kept, and blocks under 1 MiB come from the heap.
void keep_freed_memory()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace

int pixdump::run_extract(const ExtractOptions& options, ExtractTally* tally)
{
    keep_freed_memory();
    ExtractRun run;
    run.options = &options;
    run.tally = tally;
    run.format = &pixdump::picture_format(options.format);
    if (options.full_range && !run.format->scaled_palette) {
        modern::report_usage(
            kProgram, "--full-range applies to PNG files; BMP files are written as the classic tools write them");
        return PIXDUMP_EXIT_USAGE;
    }
    pixdump::RunInput input;
    if (const int failed = open_run_input(options.pair, options.kind, options.palette, options.pictures, &input))
        return failed;
    pixdump::OpenedPair& pair = input.pair;
    run.pair = &pair;
    std::string inf;
    LEVSPRITESINF groups;
    std::vector<unsigned char> inf_tail;
    uint64_t inf_unread = 0;
    if (const int failed = read_pair_inf(options, pair, &inf, &groups, &inf_tail, &inf_unread))
        return failed;
    std::string selected_by = "--pictures " + options.pictures;
    if (options.has_group) {
        if (const int failed = group_selection(options, pair, inf, groups, &input.selection, &selected_by))
            return failed;
    }
    if (const int failed = load_run_input(selected_by, options.full_range, &input))
        return failed;
    const pixdump::PaletteFile& palette = input.palette;
    run.selection = input.selection;
    run.palette = &palette;
    if (make_output_folder(options.dir) != 0)
        return PIXDUMP_EXIT_FAILED;
    // Held before anything in the folder is looked at or removed: another
    // run into it (--force or not), or into a folder that holds it, could
    // otherwise leave a manifest over pictures it does not describe.
    pixdump::FolderLock lock;
    if (options.lock && !lock_output_folder(kProgram, options.dir, &lock))
        return PIXDUMP_EXIT_FAILED;
    run.digits = name_digits(pair.count);
    if (!collect_offsets(&pair, &run.offsets))
        return PIXDUMP_EXIT_FAILED;
    const std::string manifest_path = output_path(options.dir, kManifestName);
    const std::string page_path = output_path(options.dir, preview::kGalleryName);
    const std::string editor_palette_path = output_path(options.dir, kEditorPaletteName);
    if (!ready_for_manifest(&run, manifest_path, page_path, editor_palette_path))
        return PIXDUMP_EXIT_FAILED;
    run.masks_listed = list_names_ending(options.dir, ".mask.png", &run.old_masks);
    list_names_in_capitals(options.dir, &run.capitals);
    const int opened =
        output_open(&run.manifest, manifest_path, modern::publishing_mode(options.force), OUTPUT_WITH_OTHERS);
    if (opened != OUTPUT_OK)
        return modern::report_output(kProgram, manifest_path, opened, run.manifest.error);
    ManifestHead head = pair_manifest_head(pair, palette.path, options.full_range);
    head.pictures = run.format->name;
    head.editor_palette = kEditorPaletteName;
    head.working_folder = working_folder(options.final_dir.empty() ? options.dir : options.final_dir);
    if (!inf.empty() && inf_unread != 0)
        pixdump::report_too_many_groups(inf, "not recorded in " + std::string(kManifestName), inf_unread);
    else if (!inf.empty())
        record_groups(inf, groups, inf_tail, &head);
    head.palette_choice = !options.palette_choice.empty() ? options.palette_choice
                          : options.palette.empty()       ? "same base name"
                                                          : "--palette";
    run.manifest_text = manifest_head(head);

    const unsigned workers =
        options.encode_workers >= 0 ? unsigned(options.encode_workers) : encode_workers_for_machine();
    EncodeSettings settings;
    settings.format = options.format;
    settings.scaled = &palette.scaled;
    settings.raw = palette.raw.data();
    settings.compression = pixfmt::PNG_RUNS;
    settings.dir = options.dir;
    settings.digits = run.digits;
    settings.force = options.force;
    settings.made = &run.made;
    settings.capitals = &run.capitals;
    // A game folder's pairs, each given its encoders, are written side by
    // side already: one writer each.
    const unsigned writers = options.encode_workers >= 0 ? 1 : writers_for_machine(options.format);
    start_encode_pool(&run.pool, settings, workers, writers);
    const size_t threads = encode_pool_threads(&run.pool);
    run.max_jobs = threads == 0 ? 1 : std::max(kLeastJobs, threads * kJobsPerWorker);
    run.bar = progress_start(selection_count(run.selection, pair.count), !options.quiet);

    ExtractSink sink;
    sink.run = &run;
    const pixdump::EntriesResult walked = run_pair_entries(&pair, sink);
    drain(&run, true);
    stop_encode_pool(&run.pool);
    progress_erase(&run.bar);
    run.failed = report_walk_end(walked, pair, run.failed);
    end_damage_report(run.damage, pair.files.pixel, "written as decoded");
    if (tally != nullptr) {
        tally->written = run.written;
        tally->skipped = run.skipped;
        tally->damaged = run.damage.count;
    }
    if (!run.failed && options.gallery && !write_page(&run, page_path, inf.empty() ? nullptr : &groups))
        run.failed = true;
    if (!run.failed && !write_editor_palette(&run, editor_palette_path))
        run.failed = true;
    if (!run.failed) {
        run.manifest_text += manifest_tail(run.any_entries);
        if (flush_manifest(&run, true)) {
            // The pictures are kept with it, in one step.
            const int committed = output_commit_and_keep(&run.manifest, &run.made);
            run.failed =
                modern::report_output(kProgram, manifest_path, committed, run.manifest.error) != modern::kOutputWritten;
        }
    }
    if (run.failed) {
        // Nothing of the run stays: the files it made go with the manifest.
        output_abandon(&run.manifest);
        output_batch_drop(&run.made);
        return PIXDUMP_EXIT_FAILED;
    }
    output_batch_keep(&run.made);
    if (!options.quiet) {
        modern::say(kProgram, modern::counted(run.written, "picture", "pictures") + " written into " +
                                  where(options.dir) + ", " + std::to_string(run.skipped) + " skipped, " +
                                  std::to_string(run.damage.count) + " damaged");
    }
    return PIXDUMP_EXIT_OK;
}
