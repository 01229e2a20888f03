// pack's plan: the folder and its manifest, the kind and the names of the
// pair to write, and where each of its entries comes from.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/byte_buffer.h"
#include "common/files.h"
#include "common/name_lookup.h"
#include "common/rnc.h"
#include "common/stdio_file.h"
#include "common/output_file.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/shared/picture_format.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

namespace fs = std::filesystem;

// A TAB of more entries than this is no pair a game holds: a stray file
// name (pic9999999.png) is refused before it makes millions of entries.
constexpr uint32_t kMaxEntries = kMaxManifestEntries;

// A regular file, or a link to one.
bool regular_file(const std::string& path)
{
    std::error_code failure;
    return fs::is_regular_file(fs::path(path), failure);
}

// The palette the manifest names, where extract read it or beside the
// pictures (or beside --base), scaled as extract scaled it; without it
// colours are not matched and indices are packed as the files hold them,
// which is said. An RNC-packed palette is unpacked in memory, as extract
// reads it.
void pair_colours(PackRun* run)
{
    const ManifestHead& head = run->manifest.head;
    if (head.palette.empty() || !run->options->palette.empty())
        return;
    run->colours.palette_name = filename_from_path(head.palette.c_str());
    // The name is the manifest's: only the 768 bytes of a regular file are
    // read, unless they begin an RNC stream, whose header bounds the rest.
    std::array<unsigned char, 768> bytes{};
    const auto read = [&bytes](const std::string& path) {
        std::string found;
        find_input_file(path, &found);
        if (!regular_file(found))
            return false;
        StdioFile file = open_input_file(found.c_str());
        const size_t got = file ? fread(bytes.data(), 1, bytes.size(), file.get()) : 0;
        // A packed palette may be shorter than the 768 bytes it unpacks to.
        if (got < 4 || rnc_compressed_buf(bytes.data()) == 0)
            return got == bytes.size();
        ByteBuffer unpacked;
        if (read_input(found, &unpacked, pixdump::kLargestPaletteFile) != 0 || unpacked.size() < bytes.size())
            return false;
        std::copy(unpacked.begin(), unpacked.begin() + long(bytes.size()), bytes.begin());
        return true;
    };
    const std::string manifest_dir = fs::path(run->manifest_path).parent_path().string();
    std::vector<std::string> places = places_of(head.palette, head, manifest_dir);
    // Beside the original pair, where --base names one.
    if (!run->options->base.empty())
        places.push_back((fs::path(run->options->base).parent_path() / fs::path(head.palette).filename()).string());
    for (const std::string& place : places) {
        if (read(place)) {
            scale_palette(bytes.data(), head.full_range || run->options->full_range, &run->pair_colours);
            run->colours_known = true;
            return;
        }
    }
    modern::report(kProgram, run->manifest_path,
                   "the palette " + run->colours.palette_name +
                       " is not found where extract read it nor beside "
                       "the pictures",
                   "pictures are packed by their indices, their colours unchecked, and true-colour ones not at all; "
                   "copy it beside the pictures, name the original pair with --base PAIR to read the one beside it, "
                   "or name it with -p PAL");
}

// -p: the palette the pictures' colours are matched to, for a folder
// without a manifest too, in place of the one the manifest names.
int named_palette(PackRun* run)
{
    const PackOptions& options = *run->options;
    if (options.palette.empty())
        return PIXDUMP_EXIT_OK;
    std::string path;
    PaletteFile palette;
    if (find_palette(options.palette, "", &path) != 0 ||
        load_palette(path, options.full_range || run->manifest.head.full_range, &palette) != 0)
        return PIXDUMP_EXIT_FAILED;
    run->pair_colours = palette.scaled;
    run->colours_known = true;
    run->colours.palette_name = filename_from_path(path.c_str());
    return PIXDUMP_EXIT_OK;
}

// An entry that holds a picture and has no file in the folder is kept from
// the original pair with --base, or, without it, when extract left it out
// (a partial extraction); one whose file extract wrote and that is gone is
// missed as before.
Source source_without_file(const PackRun& run, const ManifestEntry& m)
{
    if (!run.options->base.empty() || m.file.empty())
        return Source::Kept;
    return Source::File;
}

// The manifest's entries: pictures where it decoded one, the others as the
// classic tools passed them by.
void plan_listed(PackRun* run)
{
    for (const ManifestEntry& m : run->manifest.entries) {
        const PAIR_ENTRY& e = m.entry;
        PlannedEntry planned;
        planned.listed = true;
        planned.offset = e.offset;
        planned.width = e.width;
        planned.height = e.height;
        planned.shares = m.shares;
        planned.source = Source::NoPicture;
        switch (e.status) {
        case entry::Status::Skipped:
            planned.status = entry::Status::Skipped;
            break;
        case entry::Status::Empty:
            planned.status = entry::Status::Empty;
            break;
        case entry::Status::End:
            planned.status = entry::Status::End;
            break;
        default: {
            // A damaged picture is packed clean, as it decoded.
            planned.status = entry::Status::Ok;
            const PictureFiles* files = picture_files_of(run->files, e.number);
            const bool has_file = files != nullptr && (!files->png.empty() || !files->bmp.empty());
            planned.source = has_file ? Source::File : source_without_file(*run, m);
        }
        }
        run->plan.push_back(planned);
    }
}

// Files beside entries that hold no picture are not packed: said, so that
// a picture drawn for a skipped entry is not lost unseen.
void note_unpacked_files(PackRun* run)
{
    uint32_t unpacked = 0;
    for (const PictureFiles& files : run->files.numbers) {
        if (files.number >= run->plan.size() || run->plan[files.number].source != Source::NoPicture)
            continue;
        const ManifestEntry& m = run->manifest.entries[files.number];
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
                       modern::counted(unpacked - kNoteLines, "more file", "more files") + " not packed");
}

// Pictures past the manifest's entries (or every picture, without one),
// entry k being picture file k; a number without a file is an entry of
// size 0.
int plan_added(PackRun* run)
{
    uint32_t next = uint32_t(run->plan.size());
    uint32_t gaps = 0;
    const bool ends = !run->plan.empty() && run->plan.back().status == entry::Status::End;
    for (const PictureFiles& files : run->files.numbers) {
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
            note(run, &gaps, where(run->dir),
                 "no picture " + std::to_string(next) +
                     (files.number - 1 > next ? " to " + std::to_string(files.number - 1) : ""),
                 "packed as entries of size 0");
        for (; next < files.number; ++next) {
            PlannedEntry missing;
            missing.source = Source::NoPicture;
            missing.status = pixdump::pair_kind(run->kind).missing;
            missing.width = 0;
            missing.height = 0;
            run->plan.push_back(missing);
        }
        run->plan.push_back(PlannedEntry{});
        ++next;
    }
    if (gaps > kNoteLines)
        modern::report(kProgram, where(run->dir),
                       modern::counted(gaps - kNoteLines, "more run", "more runs") +
                           " of missing numbers, packed as entries of size 0");
    if (run->plan.empty() && run->manifest_path.empty()) {
        modern::report(kProgram, where(run->dir), "cannot be packed", "no picture files (picNNNN.png or .bmp) in it");
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

}  // namespace

int find_input(PackRun* run)
{
    const std::string& input = run->options->input;
    if (const int failed = find_sheets(run))
        return failed;
    std::error_code failure;
    const fs::file_status status = fs::status(fs::path(input), failure);
    if (run->sheets.active) {
    } else if (fs::is_directory(status)) {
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
    if (run->manifest_path.empty() && !run->options->base.empty()) {
        modern::report_usage(kProgram, "--base " + run->options->base + ": no " + kManifestName + " in " +
                                           where(run->dir) +
                                           " to tell which entries its pictures are; extract them to pack over a pair");
        return PIXDUMP_EXIT_USAGE;
    }
    return PIXDUMP_EXIT_OK;
}

int read_manifest(PackRun* run)
{
    if (run->manifest_path.empty())
        return named_palette(run);
    constexpr size_t kMaxManifestFile = kLargestManifestFile;
    std::vector<unsigned char> bytes;
    int error = 0;
    int64_t length = -1;
    // Sheets carry the manifest of their pair.
    const int r =
        run->sheets.active
            ? (bytes.assign(run->sheets.sheets.front().manifest.begin(), run->sheets.sheets.front().manifest.end()), 0)
            : read_whole_file_within(run->manifest_path.c_str(), kMaxManifestFile, &bytes, &length, &error);
    if (r == 4) {
        modern::report(kProgram, run->manifest_path, "cannot be packed",
                       (length >= 0 ? std::to_string(length) : "more than " + std::to_string(kMaxManifestFile)) +
                           " bytes, more than a manifest of " + std::to_string(kMaxManifestEntries) + " entries");
        return PIXDUMP_EXIT_FAILED;
    }
    if (r == 5) {
        modern::report(kProgram, run->manifest_path, "cannot read", modern::unsteady_size(length));
        return PIXDUMP_EXIT_FAILED;
    }
    if (r != 0) {
        modern::report_system(kProgram, run->manifest_path, "cannot read", error);
        return PIXDUMP_EXIT_FAILED;
    }
    std::string problem;
    if (parse_manifest(bytes.data(), bytes.size(), &run->manifest, &problem) != pixdump::ManifestRead::Ok) {
        modern::report(kProgram, run->manifest_path, problem);
        return PIXDUMP_EXIT_FAILED;
    }
    pixdump::PictureFormat format;
    if (pixdump::picture_format_named(run->manifest.head.pictures, &format))
        run->preferred =
            pixdump::picture_format(format).reads_as == pixfmt::EDITED_PNG ? PICTURE_FILE_PNG : PICTURE_FILE_BMP;
    pair_colours(run);
    return named_palette(run);
}

// The kinds that pictures of `kind` pack as: "8bpp or jty".
std::string kinds_encoded_as(pixdump::PairKind kind)
{
    std::string names;
    for (const pixdump::PairKindRecord& record : pixdump::pair_kinds())
        if (pixdump::same_encoding(record.kind, kind))
            names += (names.empty() ? "" : " or ") + std::string(record.name);
    return names;
}

// The kind of the pair: the manifest's, or --kind; an 8bpp pair may become
// a JTY pair and back, their pictures being encoded alike.
int choose_kind(PackRun* run)
{
    const std::string& option = run->options->kind;
    const pixdump::PairKind chosen = option.empty() ? pixdump::PairKind::Unknown : pixdump::pair_kind_from_name(option);
    if (run->manifest_path.empty()) {
        if (chosen == pixdump::PairKind::Unknown) {
            modern::report_usage(
                kProgram,
                "no " + std::string(kManifestName) + " in " + where(run->dir) +
                    ": an extraction stopped before its end writes none: extract again with --force; pictures made "
                    "otherwise: name their kind with --kind");
            return PIXDUMP_EXIT_USAGE;
        }
        run->kind = chosen;
        return PIXDUMP_EXIT_OK;
    }
    const pixdump::PairKind listed = run->manifest.head.kind;
    if (chosen != pixdump::PairKind::Unknown && !pixdump::same_encoding(chosen, listed)) {
        modern::report_usage(kProgram, "--kind " + option + ": " + run->manifest_path + " holds " +
                                           pair_kind_name(listed) + " pictures, which pack as " +
                                           kinds_encoded_as(listed));
        return PIXDUMP_EXIT_USAGE;
    }
    run->kind = chosen != pixdump::PairKind::Unknown ? chosen : listed;
    return PIXDUMP_EXIT_OK;
}

namespace {

bool has_letters_all_capitals(const std::string& name)
{
    bool letters = false;
    for (const char c : name) {
        if (c >= 'a' && c <= 'z')
            return false;
        letters = letters || (c >= 'A' && c <= 'Z');
    }
    return letters;
}

}  // namespace

// OUTBASE.tab and OUTBASE.dat (.jty), and OUTBASE.inf when the manifest
// records the groups; an extension typed with the base is taken off, and
// the extensions are in capitals where it or the base name is. A
// base that names a folder would make the hidden files .tab and .dat in it.
int output_names(PackRun* run)
{
    std::string base = run->options->output;
    const std::string name = filename_from_path(base.c_str());
    if (name.empty() || name == "." || name == "..") {
        modern::report_usage(kProgram, "-o " + base + ": a folder, where the new pair's base name is needed (" +
                                           output_path(base, "sprites") + ")");
        return PIXDUMP_EXIT_USAGE;
    }
    std::vector<std::string> extensions{".tab", ".inf"};
    for (const char* extension : pixdump::pixel_extensions())
        extensions.emplace_back(extension);
    std::string typed;  // the extension as given, if any
    for (const std::string& extension : extensions) {
        if (base.size() > extension.size() && ends_with_ignoring_case(base, extension)) {
            typed = base.substr(base.size() - extension.size());
            base.resize(base.size() - extension.size());
            break;
        }
    }
    // The game's names are in capitals: SPRITES gets SPRITES.TAB and
    // SPRITES.DAT, as a typed SPRITES.TAB does; sprites or Sprites.tab get
    // lower-case ones.
    const bool capitals = has_letters_all_capitals(typed.empty() ? filename_from_path(base.c_str()) : typed);
    const auto named = [&](const char* extension, std::string* path) {
        std::string wanted = base + extension;
        for (size_t i = base.size(); capitals && i < wanted.size(); ++i)
            if (wanted[i] >= 'a' && wanted[i] <= 'z')
                wanted[i] = char(wanted[i] - 'a' + 'A');
        // An existing file of the name in other letter cases is the one written.
        if (output_name(wanted, path) == OUTPUT_OK)
            return true;
        modern::report_output(kProgram, wanted, OUTPUT_AMBIGUOUS, 0);
        return false;
    };
    if (!named(".tab", &run->tab_path) || !named(pixdump::pair_kind(run->kind).pixel_extension, &run->pixel_path) ||
        (run->manifest.head.has_groups && !named(".inf", &run->inf_path)))
        return PIXDUMP_EXIT_FAILED;
    return PIXDUMP_EXIT_OK;
}

bool outputs_taken(const PackRun& run)
{
    return !name_is_free(run.tab_path) || !name_is_free(run.pixel_path) ||
           (!run.inf_path.empty() && !name_is_free(run.inf_path));
}

int scan_folder(PackRun* run)
{
    if (run->sheets.active)
        return read_sheets(run);
    int error = 0;
    std::string problem;
    const auto scanned = scan_picture_folder(run->dir, &run->files, &error, &problem);
    if (scanned == PictureFolderResult::Unreadable) {
        modern::report_system(kProgram, where(run->dir), "cannot read", error);
        return PIXDUMP_EXIT_FAILED;
    }
    if (scanned != PictureFolderResult::Ok) {
        modern::report(kProgram, where(run->dir), "cannot be packed", problem);
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

int plan_entries(PackRun* run)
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

}  // namespace pixdump::pack
