// pixdump pack: a TAB with its DAT (or JTY) file, built from the pictures
// of a folder that `extract` wrote (its pixdump.json gives the kind, the
// entries in TAB order, their sizes, the entries that were skipped and those
// that shared an offset), or from a folder of picture files alone, entry k
// being picture file k. Every picture is read and encoded before anything
// is written; the two files are written under temporary names and take
// their names together, and no existing file is replaced without --force.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "common/name_lookup.h"
#include "common/output_file.h"
#include "common/rnc.h"
#include "common/stdio_file.h"
#include "formats/bmp_read.h"
#include "formats/edited_picture.h"
#include "formats/png_read.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/pack/pack.h"
#include "tools/pixdump/pack/manifest_read.h"
#include "tools/pixdump/extract/output_names.h"
#include "tools/pixdump/pack/pack_pair.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pack/picture_folder.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/progress_bar.h"

namespace {

namespace fs = std::filesystem;
using modern::counted;

// A TAB of more entries than this is no pair a game holds: a stray file
// name (pic9999999.png) is refused before it makes millions of entries.
constexpr uint32_t kMaxEntries = 1u << 20;
// Notes of one kind said one by one; the rest are counted.
constexpr uint32_t kNoteLines = 10;
// Pictures are read up to this size, so that a message can give the size
// of one too large for a TAB entry.
const pixfmt::ReadLimits kReadLimits{4096, 4096};

// One entry of the pair to build.
struct PLANNED_ENTRY {
    int what = PACK_ENTRY_PICTURE;  // a PackEntryKind
    bool listed = false;            // in the manifest (else a picture added, or a number with no file)
    int64_t offset = 0;             // the manifest's
    int32_t width = -1;             // the manifest's; -1 for none
    int32_t height = -1;
    int64_t shares = -1;
};

struct PACK_RUN {
    const pixdump::PackOptions* options = nullptr;
    std::string dir;            // where the pictures are
    std::string manifest_path;  // empty: none
    MANIFEST manifest;
    int kind = PAIR_KIND_8BPP;
    int preferred = -1;         // the PictureFileKind the manifest names, for two equally new files
    FOLDER_PICTURES files;
    std::vector<PLANNED_ENTRY> plan;
    std::string tab_path;
    std::string pixel_path;
    PAIR_BUILDER builder;
    PROGRESS_BAR bar;
    // The colours extract gave the picture files, when its palette is there.
    bool check_colours = false;
    std::string palette_name;
    pixfmt::Rgb256 png_colours{};
    pixfmt::Rgb256 bmp_colours{};
    uint32_t colour_notes = 0;
};

// A note of a kind that `*count` counts: said for the first few only.
void note(PACK_RUN* run, uint32_t* count, const std::string& file, const std::string& what,
          const std::string& reason)
{
    if (++*count > kNoteLines)
        return;
    progress_erase(&run->bar);
    modern::report(kProgram, file, what, reason);
}

std::string where(const std::string& dir)
{
    return dir.empty() ? "." : dir;
}

// A regular file, or a link to one.
bool regular_file(const std::string& path)
{
    std::error_code failure;
    return fs::is_regular_file(fs::path(path), failure);
}

// The folder and, when there is one, the manifest to read.
int find_input(PACK_RUN* run)
{
    const std::string& input = run->options->input;
    std::error_code failure;
    const fs::file_status status = fs::status(fs::path(input), failure);
    if (fs::is_directory(status)) {
        run->dir = input;
        std::string manifest;
        const int lookup = find_input_file(output_path(input, kManifestName), &manifest);
        if (lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE)
            run->manifest_path = manifest;
    } else if (!fs::exists(status)) {
        modern::report_system(kProgram, input, "cannot read", ENOENT);
        return PIXDUMP_EXIT_FAILED;
    } else {
        run->manifest_path = input;
        const fs::path parent = fs::path(input).parent_path();
        run->dir = parent.empty() ? "." : parent.string();
    }
    // A pipe would hang the run, a device fill the memory.
    if (!run->manifest_path.empty() && !regular_file(run->manifest_path)) {
        modern::report(kProgram, run->manifest_path, "cannot read", "not a regular file");
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

// The palette the manifest names, as named or beside the pictures, scaled
// as extract scaled it for PNG files and as the classic tools do for BMP
// files; without it (or packed with RNC) colours are not compared.
void expected_colours(PACK_RUN* run)
{
    const std::string& named = run->manifest.head.palette;
    if (named.empty())
        return;
    // The name is the manifest's: only the 768 bytes of a regular file are read.
    std::array<unsigned char, 768> bytes{};
    const auto read = [&bytes](const std::string& path) {
        std::string found;
        find_input_file(path, &found);
        if (!regular_file(found))
            return false;
        StdioFile file = open_input_file(found.c_str());
        return file && fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    if (!read(named) && !read(output_path(run->dir, filename_from_path(named.c_str()))))
        return;
    if (rnc_compressed_buf(bytes.data()) != 0)
        return;
    scale_palette(bytes.data(), run->manifest.head.full_range, &run->png_colours);
    scale_palette(bytes.data(), false, &run->bmp_colours);
    run->palette_name = filename_from_path(named.c_str());
    run->check_colours = true;
}

// An editor that reorders or trims the palette changes what the indices
// show: said, as the pair keeps the indices.
void note_colours(PACK_RUN* run, const std::string& path, int kind, const pixfmt::Picture& picture,
                  const pixfmt::Rgb256& colours)
{
    const pixfmt::Rgb256& expected = kind == PICTURE_FILE_PNG ? run->png_colours : run->bmp_colours;
    std::array<bool, 256> drawn{};
    for (size_t i = 0; i < picture.index.size(); ++i)
        drawn[picture.index[i]] = drawn[picture.index[i]] || picture.opaque[i] != 0;
    const auto rgb = [](const pixfmt::Rgb256& palette, size_t c) {
        return std::to_string(palette[3 * c]) + ", " + std::to_string(palette[3 * c + 1]) + ", " +
               std::to_string(palette[3 * c + 2]);
    };
    for (size_t c = 0; c < 256; ++c) {
        if (drawn[c] && memcmp(&colours[3 * c], &expected[3 * c], 3) != 0) {
            note(run, &run->colour_notes, path, "its colours are not " + run->palette_name + "'s",
                 "index " + std::to_string(c) + " is " + rgb(colours, c) + " here, " + rgb(expected, c) +
                     " there; packed by index, as the game shows it");
            return;
        }
    }
}

int read_manifest(PACK_RUN* run)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    if (read_whole_file(run->manifest_path.c_str(), &bytes, &error) != 0) {
        modern::report_system(kProgram, run->manifest_path, "cannot read", error);
        return PIXDUMP_EXIT_FAILED;
    }
    std::string problem;
    if (parse_manifest(bytes.data(), bytes.size(), &run->manifest, &problem) != pixdump::ManifestRead::Ok) {
        modern::report(kProgram, run->manifest_path, problem);
        return PIXDUMP_EXIT_FAILED;
    }
    if (run->manifest.head.pictures == "png")
        run->preferred = PICTURE_FILE_PNG;
    else if (run->manifest.head.pictures == "bmp")
        run->preferred = PICTURE_FILE_BMP;
    expected_colours(run);
    return PIXDUMP_EXIT_OK;
}

// The kind of the pair: the manifest's, or --kind; an 8bpp pair may become
// a JTY pair and back, their pictures being encoded alike.
int choose_kind(PACK_RUN* run)
{
    const std::string& option = run->options->kind;
    const int chosen = option.empty() ? PAIR_KIND_UNKNOWN : pair_kind_from_name(option);
    if (run->manifest_path.empty()) {
        if (chosen == PAIR_KIND_UNKNOWN) {
            modern::report_usage(kProgram, "no " + std::string(kManifestName) + " in " + where(run->dir) +
                                               ": name the pictures' kind with --kind");
            return PIXDUMP_EXIT_USAGE;
        }
        run->kind = chosen;
        return PIXDUMP_EXIT_OK;
    }
    const int listed = run->manifest.head.kind;
    const auto eight_bit = [](int kind) { return kind == PAIR_KIND_8BPP || kind == PAIR_KIND_JTY; };
    if (chosen != PAIR_KIND_UNKNOWN && chosen != listed && !(eight_bit(chosen) && eight_bit(listed))) {
        modern::report_usage(kProgram, "--kind " + option + ": " + run->manifest_path + " holds " +
                                           pair_kind_name(listed) + " pictures, which pack as " +
                                           (eight_bit(listed) ? "8bpp or jty" : "4bpp"));
        return PIXDUMP_EXIT_USAGE;
    }
    run->kind = chosen != PAIR_KIND_UNKNOWN ? chosen : listed;
    return PIXDUMP_EXIT_OK;
}

// OUTBASE.tab and OUTBASE.dat (.jty); an extension typed with the base is
// taken off. A base that names a folder would make the hidden files .tab
// and .dat in it.
int output_names(PACK_RUN* run)
{
    std::string base = run->options->output;
    const std::string name = filename_from_path(base.c_str());
    if (name.empty() || name == "." || name == "..") {
        modern::report_usage(kProgram, "-o " + base + ": a folder, where the new pair's base name is needed (" +
                                           output_path(base, "sprites") + ")");
        return PIXDUMP_EXIT_USAGE;
    }
    for (const char* extension : {".tab", ".dat", ".jty"}) {
        if (base.size() > 4 && ends_with_ignoring_case(base, extension)) {
            base.resize(base.size() - 4);
            break;
        }
    }
    run->tab_path = base + ".tab";
    run->pixel_path = base + (run->kind == PAIR_KIND_JTY ? ".jty" : ".dat");
    return PIXDUMP_EXIT_OK;
}

bool output_taken(const std::string& path)
{
    std::error_code failure;
    if (!fs::exists(fs::symlink_status(fs::path(path), failure)))
        return false;
    modern::report(kProgram, path, "already exists", "use --force to replace it");
    return true;
}

int scan_folder(PACK_RUN* run)
{
    int error = 0;
    std::string problem;
    const int scanned = scan_picture_folder(run->dir, &run->files, &error, &problem);
    if (scanned == PICTURE_FOLDER_UNREADABLE) {
        modern::report_system(kProgram, where(run->dir), "cannot read", error);
        return PIXDUMP_EXIT_FAILED;
    }
    if (scanned != PICTURE_FOLDER_OK) {
        modern::report(kProgram, where(run->dir), "cannot be packed", problem);
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

// The manifest's entries: pictures where it decoded one, the others as
// the classic tools passed them by.
void plan_listed(PACK_RUN* run)
{
    for (const MANIFEST_ENTRY& m : run->manifest.entries) {
        const PAIR_ENTRY& e = m.entry;
        PLANNED_ENTRY planned;
        planned.listed = true;
        planned.offset = e.offset;
        planned.width = e.width;
        planned.height = e.height;
        planned.shares = m.shares;
        switch (e.status) {
        case entry::Status::Skipped:
            planned.what = e.width == 0 || e.height == 0 ? PACK_ENTRY_EMPTY : PACK_ENTRY_SKIPPED;
            break;
        case entry::Status::Empty:
            planned.what = PACK_ENTRY_EMPTY;
            break;
        case entry::Status::End:
            planned.what = PACK_ENTRY_END;
            break;
        default:
            planned.what = PACK_ENTRY_PICTURE;
        }
        run->plan.push_back(planned);
    }
}

// Files beside entries that hold no picture are not packed: said, so that
// a picture drawn for a skipped entry is not lost unseen.
void note_unpacked_files(PACK_RUN* run)
{
    uint32_t unpacked = 0;
    for (const PICTURE_FILES& files : run->files.numbers) {
        if (files.number >= run->plan.size() || run->plan[files.number].what == PACK_ENTRY_PICTURE)
            continue;
        const MANIFEST_ENTRY& m = run->manifest.entries[files.number];
        for (const std::string* name : {&files.png, &files.bmp}) {
            // Extract writes an empty 4bpp entry's classic BMP file, of no pixels.
            if (name->empty() || names_equal_ignoring_case(*name, m.file))
                continue;
            note(run, &unpacked, output_path(run->dir, *name), "not packed",
                 "entry " + std::to_string(files.number) + " is " + entry::status_name(m.entry.status) + " in " +
                     kManifestName);
        }
    }
    if (unpacked > kNoteLines)
        modern::report(kProgram, where(run->dir),
                       counted(unpacked - kNoteLines, "more file", "more files") + " not packed");
}

// Pictures past the manifest's entries (or every picture, without one),
// entry k being picture file k; a number without a file is an entry of
// size 0.
int plan_added(PACK_RUN* run)
{
    uint32_t next = uint32_t(run->plan.size());
    uint32_t gaps = 0;
    const bool ends = !run->plan.empty() && run->plan.back().what == PACK_ENTRY_END;
    for (const PICTURE_FILES& files : run->files.numbers) {
        if (files.number < next || (files.png.empty() && files.bmp.empty()))
            continue;
        const std::string name = output_path(run->dir, files.png.empty() ? files.bmp : files.png);
        if (ends) {
            modern::report(kProgram, name, "cannot be packed",
                           "entry " + std::to_string(next - 1) + " of " + kManifestName +
                               " ends the 4bpp walk, so no picture after it would be read");
            return PIXDUMP_EXIT_FAILED;
        }
        if (files.number >= kMaxEntries) {
            modern::report(kProgram, name, "cannot be packed",
                           "a TAB of more than " + std::to_string(kMaxEntries) + " entries is not packed");
            return PIXDUMP_EXIT_FAILED;
        }
        if (files.number > next)
            note(run, &gaps, where(run->dir), "no picture " + std::to_string(next) +
                                           (files.number - 1 > next ? " to " + std::to_string(files.number - 1) : ""),
                 "packed as entries of size 0");
        for (; next < files.number; ++next) {
            PLANNED_ENTRY missing;
            missing.what = PACK_ENTRY_EMPTY;
            missing.width = 0;
            missing.height = 0;
            run->plan.push_back(missing);
        }
        run->plan.push_back(PLANNED_ENTRY{});
        ++next;
    }
    if (gaps > kNoteLines)
        modern::report(kProgram, where(run->dir),
                       counted(gaps - kNoteLines, "more run", "more runs") +
                           " of missing numbers, packed as entries of size 0");
    if (run->plan.empty() && run->manifest_path.empty()) {
        modern::report(kProgram, where(run->dir), "cannot be packed", "no picture files (picNNNN.png or .bmp) in it");
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

int plan_entries(PACK_RUN* run)
{
    try {
        plan_listed(run);
        note_unpacked_files(run);
        return plan_added(run);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    modern::report_system(kProgram, where(run->dir), "cannot be packed", ENOMEM);
    return PIXDUMP_EXIT_FAILED;
}

int read_file(PACK_RUN* run, const std::string& path, std::vector<unsigned char>* bytes)
{
    int error = 0;
    if (read_whole_file(path.c_str(), bytes, &error) == 0)
        return PIXDUMP_EXIT_OK;
    progress_erase(&run->bar);
    modern::report_system(kProgram, path, "cannot read", error);
    return PIXDUMP_EXIT_FAILED;
}

// The message when an entry that holds a picture has no file.
void report_missing(const PACK_RUN& run, uint32_t number, int digits)
{
    const std::string png = picture_name(number, digits, ".png");
    const std::string bmp = picture_name(number, digits, ".bmp");
    if (number < run.manifest.entries.size() && !run.manifest.entries[number].file.empty()) {
        modern::report_system(kProgram, output_path(run.dir, run.manifest.entries[number].file), "cannot read",
                              ENOENT);
        return;
    }
    modern::report(kProgram, run.manifest_path, "entry " + std::to_string(number) + " holds a picture",
                   "no " + png + " or " + bmp + " in " + where(run.dir) + "; extract it there too");
}

struct PICTURE_BUFFERS {
    std::vector<unsigned char> file;
    std::vector<unsigned char> mask;
    pixfmt::Picture picture;
    pixfmt::Rgb256 colours{};
};

// Reads picture `number` and adds it to the pair.
int pack_picture(PACK_RUN* run, uint32_t number, int digits, PICTURE_BUFFERS* buffers)
{
    const PLANNED_ENTRY& planned = run->plan[number];
    const PICTURE_FILES* files = picture_files_of(run->files, number);
    std::string name;
    int kind = PICTURE_FILE_PNG;
    const int choice = files == nullptr ? PICTURE_NONE : choose_picture_file(run->dir, *files, run->preferred, &name, &kind);
    if (choice == PICTURE_NONE) {
        progress_erase(&run->bar);
        report_missing(*run, number, digits);
        return PIXDUMP_EXIT_FAILED;
    }
    if (choice == PICTURE_AMBIGUOUS) {
        progress_erase(&run->bar);
        modern::report(kProgram, output_path(run->dir, files->png), "cannot be packed",
                       files->bmp + " is there too, written at the same time; remove the one not to pack");
        return PIXDUMP_EXIT_FAILED;
    }
    const std::string path = output_path(run->dir, name);
    const std::string mask_path = files->mask.empty() ? std::string() : output_path(run->dir, files->mask);
    if (read_file(run, path, &buffers->file) != 0 ||
        (!mask_path.empty() && read_file(run, mask_path, &buffers->mask) != 0))
        return PIXDUMP_EXIT_FAILED;
    pixfmt::EditedPictureRules rules;
    rules.limits = kReadLimits;
    rules.max_index = run->kind == PAIR_KIND_4BPP ? 15 : 255;
    rules.bmp_transparent = run->kind == PAIR_KIND_4BPP ? 255 : 0;
    pixfmt::EditedPictureFault fault;
    const int file_kind = kind == PICTURE_FILE_PNG ? pixfmt::EDITED_PNG : pixfmt::EDITED_BMP;
    const int read = pixfmt::read_edited_picture(buffers->file.data(), buffers->file.size(), file_kind,
                                                 mask_path.empty() ? nullptr : buffers->mask.data(),
                                                 buffers->mask.size(), rules, &buffers->picture, &fault,
                                                 &buffers->colours);
    if (read != pixfmt::EDITED_OK) {
        const bool mask_fault = read == pixfmt::EDITED_MASK_UNREADABLE || read == pixfmt::EDITED_MASK_SIZE;
        const bool too_large = read == pixfmt::EDITED_UNREADABLE &&
                               fault.detail == (file_kind == pixfmt::EDITED_PNG ? int(pixfmt::PNG_READ_TOO_LARGE)
                                                                                : int(pixfmt::BMP_READ_TOO_LARGE));
        progress_erase(&run->bar);
        modern::report(kProgram, mask_fault ? mask_path : path, "cannot be packed",
                       too_large ? "over " + std::to_string(kReadLimits.max_width) +
                                       " pixels wide or high; a TAB entry holds at most 255 x 255"
                                 : pixfmt::edited_picture_fault_text(read, file_kind, fault, rules));
        return PIXDUMP_EXIT_FAILED;
    }
    const pixfmt::Picture& picture = buffers->picture;
    if (run->check_colours)
        note_colours(run, path, kind, picture, buffers->colours);
    uint32_t tab_width = 0, tab_height = 0;
    std::string why;
    if (!tab_size_for(run->kind, picture.width, picture.height, planned.listed ? planned.width : -1,
                      planned.listed ? planned.height : -1, &tab_width, &tab_height, &why)) {
        progress_erase(&run->bar);
        modern::report(kProgram, path, "cannot be packed", why);
        return PIXDUMP_EXIT_FAILED;
    }
    const int added = add_pair_picture(&run->builder, picture, tab_width, tab_height, planned.shares);
    if (added != PACK_BUILD_OK) {
        progress_erase(&run->bar);
        modern::report(kProgram, path, "cannot be packed",
                       added == PACK_BUILD_TOO_LARGE ? "the pixel file would grow past what a TAB's offsets reach"
                                                     : "out of memory");
        return PIXDUMP_EXIT_FAILED;
    }
    progress_step(&run->bar);
    return PIXDUMP_EXIT_OK;
}

// A field the walk did not read, written as 0: the walk ends before it.
uint32_t field_or_0(int32_t field)
{
    return field < 0 ? 0 : uint32_t(field);
}

int build_pair(PACK_RUN* run, pixfmt::Bytes* tab)
{
    uint32_t pictures = 0;
    for (const PLANNED_ENTRY& planned : run->plan)
        pictures += planned.what == PACK_ENTRY_PICTURE ? 1 : 0;
    const int digits = name_digits(uint32_t(run->plan.size()));
    if (start_pair_build(&run->builder, run->kind, uint32_t(run->plan.size())) != PACK_BUILD_OK) {
        modern::report_system(kProgram, run->pixel_path, "cannot be made", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    run->bar = progress_start(pictures, !run->options->quiet);
    PICTURE_BUFFERS buffers;
    for (uint32_t number = 0; number < run->plan.size(); ++number) {
        const PLANNED_ENTRY& planned = run->plan[number];
        if (planned.what == PACK_ENTRY_PICTURE) {
            if (const int failed = pack_picture(run, number, digits, &buffers))
                return failed;
        } else if (add_pair_entry(&run->builder, planned.what, planned.offset, field_or_0(planned.width),
                                  field_or_0(planned.height)) != PACK_BUILD_OK) {
            progress_erase(&run->bar);
            modern::report_system(kProgram, run->tab_path, "cannot be made", ENOMEM);
            return PIXDUMP_EXIT_FAILED;
        }
    }
    progress_erase(&run->bar);
    if (run->colour_notes > kNoteLines)
        modern::report(kProgram, where(run->dir),
                       std::to_string(run->colour_notes - kNoteLines) + " more pictures whose colours are not " +
                           run->palette_name + "'s, packed by index");
    if (finish_pair_build(&run->builder, tab) != PACK_BUILD_OK) {
        modern::report_system(kProgram, run->tab_path, "cannot be made", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

int write_pair(PACK_RUN* run, const pixfmt::Bytes& tab)
{
    const std::string folder = fs::path(run->tab_path).parent_path().string();
    if (!folder.empty() && make_output_folder(folder) != 0)
        return PIXDUMP_EXIT_FAILED;
    const pixfmt::Bytes& pixels = run->builder.pixels.bytes();
    OutputFile tab_file, pixel_file;
    OutputFile* const both[] = {&tab_file, &pixel_file};
    const pixfmt::Bytes* contents[] = {&tab, &pixels};
    const std::string* paths[] = {&run->tab_path, &run->pixel_path};
    for (int i = 0; i < 2; ++i) {
        const int opened = output_open(both[i], *paths[i], OUTPUT_REPLACE);
        if (opened != OUTPUT_OK)
            return modern::report_output(kProgram, *paths[i], opened, both[i]->error);
    }
    for (int i = 0; i < 2; ++i) {
        const int written = output_write(both[i], contents[i]->data(), contents[i]->size());
        if (written != OUTPUT_OK)
            return modern::report_output(kProgram, *paths[i], written, both[i]->error);
    }
    size_t failed = 0;
    const int committed = output_commit_together(both, 2, &failed);
    if (committed != OUTPUT_OK)
        return modern::report_output(kProgram, *paths[failed], committed, both[failed]->error);
    return PIXDUMP_EXIT_OK;
}

}  // namespace

int pixdump::run_pack(const PackOptions& options)
{
    PACK_RUN run;
    run.options = &options;
    if (const int failed = find_input(&run))
        return failed;
    if (!run.manifest_path.empty()) {
        if (const int failed = read_manifest(&run))
            return failed;
    }
    if (const int failed = choose_kind(&run))
        return failed;
    if (const int failed = output_names(&run))
        return failed;
    if (!options.force && (output_taken(run.tab_path) || output_taken(run.pixel_path)))
        return PIXDUMP_EXIT_FAILED;
    if (const int failed = scan_folder(&run))
        return failed;
    if (const int failed = plan_entries(&run))
        return failed;
    pixfmt::Bytes tab;
    if (const int failed = build_pair(&run, &tab))
        return failed;
    if (const int failed = write_pair(&run, tab))
        return failed;
    if (!options.quiet) {
        const uint64_t bytes = uint64_t(tab.size()) + run.builder.pixels.size();
        const std::string line = std::string(kProgram) + ": " +
                                 counted(run.builder.pictures, "picture", "pictures") + " packed into " +
                                 run.tab_path + " and " + run.pixel_path + ", " + counted(bytes, "byte", "bytes") +
                                 " written, " + counted(run.builder.shared, "entry shares", "entries share") +
                                 " data\n";
        fputs(line.c_str(), stderr);
    }
    return PIXDUMP_EXIT_OK;
}
