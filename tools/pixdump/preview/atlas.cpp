// pixdump sheet --atlas (atlas.h). The pictures come through the decoding
// path extract uses and are held until the sheets are laid out; each sheet
// is drawn whole in memory (at most 16,384 x 16,384 indices) and
// compressed, a few sheets at a time on their own threads, and every sheet,
// its JSON and its mask are committed together, or none.
#include "tools/pixdump/preview/atlas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/name_lookup.h"
#include "common/output_file.h"
#include "formats/png_write.h"
#include "tools/modern/force.h"
#include "tools/modern/command_line.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/picture_format.h"
#include "tools/pixdump/shared/manifest/manifest_write.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/shared/picture_png.h"
#include "tools/pixdump/shared/damage_report.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/selection.h"
#include "tools/pixdump/preview/sheet_layout.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

// As the contact sheets: far more than any pair's pictures, few enough to
// stay within a machine's memory (a byte a pixel, two for a picture that
// draws every index and has transparent pixels too).
constexpr uint64_t kMaxHeldPixels = uint64_t{1} << 30;

struct AtlasCell {
    uint32_t number = 0;
    entry::Status status = entry::Status::Ok;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> indices;  // the decoder's, `transparent` under transparent pixels
    std::vector<unsigned char> mask;     // only where no index is left to mark them: 255 transparent, 0 drawn
    int transparent = -1;                // the index of its transparent pixels; -1 for none or for a mask
    bool has_transparent = false;        // any pixel transparent
    uint32_t sheet = 0;                  // where the layout puts it
    uint32_t x = 0;
    uint32_t y = 0;
};

struct AtlasRun {
    const SheetOptions* options = nullptr;
    const OpenedPair* pair = nullptr;
    Selection selection;
    SharedOffsets offsets;
    int digits = 4;
    std::vector<AtlasCell> cells;
    std::vector<ManifestEntry> entries;  // the manifest's, every entry of the pair
    std::vector<size_t> cell_entries;    // each cell's place in `entries`
    int background = 0;                  // the index the decoders put under transparent pixels
    std::array<bool, 256> drawn{};       // the indices the pictures draw
    std::vector<PAIR_ENTRY> damaged;
    uint64_t held_pixels = 0;
    uint64_t skipped = 0;
    bool failed = false;
};

struct AtlasSink : EntrySink {
    AtlasRun* run = nullptr;

    bool wants_pixels(uint32_t number) override { return !run->failed && selection_has(run->selection, number); }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        if (run->failed || entry.number >= run->pair->count)
            return;
        if (report_undecoded(*run->pair, entry)) {
            run->failed = true;
            return;
        }
        const bool selected = selection_has(run->selection, entry.number);
        ManifestEntry line;
        line.entry = entry;
        line.shares = shared_with(run->offsets, entry);
        if (const unsigned char* rest = jty_rest(*run->pair, entry.number))
            line.tab_rest.assign(rest, rest + kJtyRestSize);
        try {
            if (selected && picture != nullptr) {
                const size_t pixels = size_t(picture->width) * picture->height;
                bool has_transparent = false;
                const int transparent = choose_transparent_index(picture->indices, picture->mask, pixels,
                                                                 picture->background, &has_transparent);
                const bool masked = has_transparent && transparent < 0;
                run->held_pixels += masked ? 2 * uint64_t{pixels} : pixels;
                if (run->held_pixels > kMaxHeldPixels) {
                    report_too_many_pixels(*run->pair, "pictures", kMaxHeldPixels, "draw",
                                           "draw fewer with --pictures");
                    run->failed = true;
                    return;
                }
                AtlasCell cell;
                cell.number = entry.number;
                cell.status = entry.status;
                cell.width = picture->width;
                cell.height = picture->height;
                cell.indices.assign(picture->indices, picture->indices + pixels);
                cell.transparent = transparent;
                cell.has_transparent = has_transparent;
                for (size_t i = 0; i < pixels; ++i) {
                    if (picture->mask == nullptr || picture->mask[i] == 0)
                        run->drawn[picture->indices[i]] = true;
                    else if (transparent >= 0)
                        cell.indices[i] = static_cast<unsigned char>(transparent);
                }
                if (masked)
                    cell.mask.assign(picture->mask, picture->mask + pixels);
                run->background = picture->background;
                run->cells.push_back(std::move(cell));
                run->cell_entries.push_back(run->entries.size());
                if (entry::damaged(entry.status))
                    run->damaged.push_back(entry);
                line.file = picture_name(entry.number, run->digits, ".png");
            } else if (selected) {
                ++run->skipped;
            }
            run->entries.push_back(std::move(line));
        } catch (const std::bad_alloc&) {
            run->failed = true;
        } catch (const std::length_error&) {
            run->failed = true;
        }
        if (run->failed)
            modern::report_out_of_memory(kProgram, run->pair->files.pixel,
                                         "picture " + std::to_string(entry.number) + ": cannot hold it for the sheet");
    }
};

struct AtlasSheetBounds {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t first_cell = 0;
    size_t cells = 0;
};

// Rows of at most `columns` cells, kAtlasGap transparent pixels between
// cells and round the sheet; a row that would pass kMaxSheetSide across
// ends early, a sheet that would pass it down ends before the row.
//   true; false when a picture alone does not fit (*too_large says which)
bool lay_out(AtlasRun* run, std::vector<AtlasSheetBounds>* sheets, size_t* too_large)
{
    constexpr uint32_t limit = preview::kMaxSheetSide;
    uint32_t x = kAtlasGap;
    uint32_t y = kAtlasGap;
    uint32_t row_height = 0;
    uint32_t in_row = 0;
    for (size_t c = 0; c < run->cells.size(); ++c) {
        AtlasCell& cell = run->cells[c];
        if (cell.width + 2 * kAtlasGap > limit || cell.height + 2 * kAtlasGap > limit) {
            *too_large = c;
            return false;
        }
        if (in_row == run->options->columns || x + cell.width + kAtlasGap > limit) {
            y += row_height + kAtlasGap;
            x = kAtlasGap;
            row_height = 0;
            in_row = 0;
        }
        if (sheets->empty() || y + cell.height + kAtlasGap > limit) {
            sheets->push_back(AtlasSheetBounds{});
            sheets->back().first_cell = c;
            y = kAtlasGap;
        }
        AtlasSheetBounds& sheet = sheets->back();
        cell.sheet = uint32_t(sheets->size() - 1);
        cell.x = x;
        cell.y = y;
        ++sheet.cells;
        x += cell.width + kAtlasGap;
        row_height = std::max(row_height, cell.height);
        ++in_row;
        sheet.width = std::max(sheet.width, x);
        sheet.height = std::max(sheet.height, y + row_height + kAtlasGap);
    }
    return true;
}

// The index the sheets leave transparent: the background index where no
// picture draws it, else the lowest index none draws, else (every index
// drawn) the background with a mask beside each sheet.
int choose_atlas_transparent(const AtlasRun& run, bool* needs_mask)
{
    const std::array<bool, 256>& drawn = run.drawn;
    *needs_mask = false;
    if (!drawn[size_t(run.background)])
        return run.background;
    for (int index = 0; index < 256; ++index)
        if (!drawn[size_t(index)])
            return index;
    *needs_mask = true;
    return run.background;
}

// The manifest's FNV-1a digest, 16 hexadecimal digits: what ties the sheets
// of a set to the one that carries it.
std::string manifest_digest(const std::string& manifest)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : manifest) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    std::string text(16, '0');
    for (int digit = 15; digit >= 0; --digit, hash >>= 4)
        text[size_t(digit)] = "0123456789abcdef"[hash & 15];
    return text;
}

std::string json_text(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string name_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string mask_path_of(const std::string& png_path)
{
    return png_path.substr(0, png_path.size() - 4) + ".mask.png";
}

std::string json_path_of(const std::string& png_path)
{
    return png_path.substr(0, png_path.size() - 4) + ".json";
}

std::string rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " + std::to_string(w) +
           ", \"h\": " + std::to_string(h) + "}";
}

std::string size_of(uint32_t w, uint32_t h)
{
    return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

struct AtlasText {
    std::string kind;
    std::string palette;
    std::string manifest;  // the whole pixdump.json, as an object
    std::string set;       // its digest, which every sheet of the set carries
    int transparent = 0;
};

std::string atlas_json(const AtlasRun& run, const AtlasSheetBounds& sheet, size_t s, size_t sheets,
                       const std::vector<std::string>& paths, bool masked, const AtlasText& text)
{
    std::string out = "{\"frames\": {\n";
    for (size_t c = sheet.first_cell; c < sheet.first_cell + sheet.cells; ++c) {
        const AtlasCell& cell = run.cells[c];
        out += c == sheet.first_cell ? "  " : ",\n  ";
        out +=
            json_text(picture_name(cell.number, run.digits, ".png")) +
            ": {\"frame\": " + rect(cell.x, cell.y, cell.width, cell.height) +
            ", \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": " + rect(0, 0, cell.width, cell.height) +
            ", \"sourceSize\": " + size_of(cell.width, cell.height) + ", \"entry\": " + std::to_string(cell.number) +
            ", \"status\": " + json_text(entry::status_name(cell.status)) + "}";
    }
    const std::string version = modern::version_text(kProgram);
    out += "\n},\n\"meta\": {\"app\": \"pixdump\", \"version\": " + json_text(version.substr(version.find(' ') + 1)) +
           ", \"image\": " + json_text(name_of(paths[s])) +
           ", \"format\": \"I8\", \"size\": " + size_of(sheet.width, sheet.height) + ", \"scale\": \"1\",\n" +
           " \"pair\": {\"tab\": " + json_text(run.pair->files.tab) +
           ", \"pixels\": " + json_text(run.pair->files.pixel) + "}, \"kind\": " + json_text(text.kind) +
           ", \"palette\": " + json_text(text.palette) + ", \"transparent\": " + std::to_string(text.transparent) +
           ", \"mask\": " + (masked ? json_text(name_of(mask_path_of(paths[s]))) : std::string("null")) +
           ", \"sheet\": " + std::to_string(s + 1) + ", \"sheets\": " + std::to_string(sheets) + ", \"set\": \"" +
           text.set + "\",\n \"manifest\": " + (s == 0 ? text.manifest : std::string("null")) + "}}\n";
    return out;
}

// One sheet's indices, and its mask where the sheets need one.
void draw_sheet(const AtlasRun& run, const AtlasSheetBounds& sheet, int transparent, bool masked,
                std::vector<unsigned char>* indices, std::vector<unsigned char>* mask)
{
    const size_t width = sheet.width;
    indices->assign(width * sheet.height, static_cast<unsigned char>(transparent));
    if (masked)
        mask->assign(width * sheet.height, 255);
    for (size_t c = sheet.first_cell; c < sheet.first_cell + sheet.cells; ++c) {
        const AtlasCell& cell = run.cells[c];
        for (uint32_t y = 0; y < cell.height; ++y) {
            const size_t from = size_t(y) * cell.width;
            const size_t to = (size_t(cell.y) + y) * width + cell.x;
            for (uint32_t x = 0; x < cell.width; ++x) {
                const unsigned char index = cell.indices[from + x];
                const bool drawn =
                    !cell.mask.empty() ? cell.mask[from + x] == 0 : cell.transparent < 0 || index != cell.transparent;
                (*indices)[to + x] = drawn ? index : static_cast<unsigned char>(transparent);
                if (masked)
                    (*mask)[to + x] = drawn ? 0 : 255;
            }
        }
    }
}

// The files of a run, opened before any is made and each written as soon
// as it is made, so that only one sheet's bytes are held at a time; all
// take their names together at the end, or none.
struct AtlasOutputs {
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<OutputFile>> files;
};

bool open_outputs(const AtlasRun& run, AtlasOutputs* outputs)
{
    for (const std::string& path : outputs->paths) {
        outputs->files.push_back(std::make_unique<OutputFile>());
        const int opened = output_open(outputs->files.back().get(), path, modern::publishing_mode(run.options->force),
                                       OUTPUT_WITH_OTHERS);
        if (opened != OUTPUT_OK) {
            modern::report_output(kProgram, path, opened, outputs->files.back()->error);
            return false;
        }
    }
    return true;
}

bool write_output(AtlasOutputs* outputs, size_t f, const void* bytes, size_t size)
{
    const int wrote = output_write(outputs->files[f].get(), bytes, size);
    if (wrote == OUTPUT_OK)
        return true;
    modern::report_output(kProgram, outputs->paths[f], wrote, outputs->files[f]->error);
    return false;
}

bool commit_outputs(AtlasOutputs* outputs)
{
    std::vector<OutputFile*> committing;
    for (const auto& file : outputs->files)
        committing.push_back(file.get());
    size_t failed = 0;
    const int committed = output_commit_together(committing.data(), committing.size(), &failed);
    if (committed == OUTPUT_OK)
        return true;
    modern::report_output(kProgram, outputs->paths[failed], committed, outputs->files[failed]->error);
    return false;
}

// One sheet drawn and compressed: its PNG file and, on masked sheets, its
// mask's.
struct AtlasEncoded {
    std::vector<unsigned char> png;
    std::vector<unsigned char> mask_png;
    pixfmt::PngWriteResult result = pixfmt::PngWriteResult::Ok;
};

// Compressing the sheets is most of the work: a few threads take a sheet
// each in turn, each with its own buffers (a sheet's indices and mask).
void encode_sheets(const AtlasRun& run, const std::vector<AtlasSheetBounds>& sheets, const PaletteFile& palette,
                   int transparent, bool masked, std::vector<AtlasEncoded>* encoded)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::vector<unsigned char> indices, mask;
        for (size_t s = next++; s < sheets.size(); s = next++) {
            AtlasEncoded& out = (*encoded)[s];
            try {
                draw_sheet(run, sheets[s], transparent, masked, &indices, &mask);
                out.result = pixfmt::write_indexed_png(out.png, sheets[s].width, sheets[s].height, indices.data(),
                                                       palette.scaled, transparent, pixfmt::PNG_MATCHES);
                if (out.result == pixfmt::PngWriteResult::Ok && masked)
                    out.result = pixfmt::write_mask_png(out.mask_png, sheets[s].width, sheets[s].height, mask.data(),
                                                        pixfmt::PNG_MATCHES);
            } catch (const std::bad_alloc&) {
                out.result = pixfmt::PngWriteResult::NoMemory;
            } catch (const std::length_error&) {
                out.result = pixfmt::PngWriteResult::NoMemory;
            }
        }
    };
    // Four at most: each holds a sheet of up to 256 MiB of indices.
    const size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), sheets.size(), 4});
    std::vector<std::thread> workers;
    // Threads that cannot be had leave their share to the others, the
    // caller's thread among them.
    try {
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

// Every sheet, its JSON and its mask made and written.
int write_files(AtlasRun* run, const std::vector<AtlasSheetBounds>& sheets, const PaletteFile& palette,
                const std::string& manifest, int transparent, bool masked)
{
    AtlasText text;
    text.transparent = transparent;
    text.kind = pair_kind_name(run->pair->kind);
    text.palette = palette.path;
    text.manifest = manifest;
    text.set = manifest_digest(manifest);
    std::vector<std::string> paths;
    for (size_t s = 0; s < sheets.size(); ++s)
        paths.push_back(sheet_path(run->options->output, s, sheets.size()));
    AtlasOutputs outputs;
    for (size_t s = 0; s < sheets.size(); ++s) {
        outputs.paths.push_back(paths[s]);
        outputs.paths.push_back(json_path_of(paths[s]));
        if (masked)
            outputs.paths.push_back(mask_path_of(paths[s]));
    }
    if (!names_are_free(outputs.paths, run->options->force))
        return PIXDUMP_EXIT_FAILED;
    if (!open_outputs(*run, &outputs))
        return PIXDUMP_EXIT_FAILED;
    std::vector<AtlasEncoded> encoded(sheets.size());
    encode_sheets(*run, sheets, palette, text.transparent, masked, &encoded);
    const size_t per_sheet = masked ? 3 : 2;
    for (size_t s = 0; s < sheets.size(); ++s) {
        AtlasEncoded& sheet = encoded[s];
        if (sheet.result != pixfmt::PngWriteResult::Ok) {
            modern::report(kProgram, paths[s], "cannot make the sheet", pixfmt::png_write_result_text(sheet.result));
            return PIXDUMP_EXIT_FAILED;
        }
        const std::string json = atlas_json(*run, sheets[s], s, sheets.size(), paths, masked, text);
        if (!write_output(&outputs, s * per_sheet, sheet.png.data(), sheet.png.size()) ||
            !write_output(&outputs, s * per_sheet + 1, json.data(), json.size()) ||
            (masked && !write_output(&outputs, s * per_sheet + 2, sheet.mask_png.data(), sheet.mask_png.size())))
            return PIXDUMP_EXIT_FAILED;
        sheet = AtlasEncoded{};
    }
    return commit_outputs(&outputs) ? PIXDUMP_EXIT_OK : PIXDUMP_EXIT_FAILED;
}

}  // namespace

int run_atlas_sheet(const SheetOptions& options, RunInput* input)
{
    AtlasRun run;
    run.options = &options;
    OpenedPair& pair = input->pair;
    const PaletteFile& palette = input->palette;
    run.pair = &pair;
    run.selection = input->selection;
    // The groups of an INF file beside the pair go into the manifest, for
    // pack to write it again.
    std::string inf;
    LEVSPRITESINF groups;
    std::vector<unsigned char> inf_tail;
    bool has_inf = find_inf(std::string(), pair.files.base, &inf) == InfFind::Found;
    if (has_inf) {
        uint64_t values = 0;
        const InfRead read = read_inf(inf, &groups, &inf_tail, &values);
        if (read == InfRead::Failed)
            return PIXDUMP_EXIT_FAILED;
        if (read == InfRead::TooMany) {
            report_too_many_groups(inf, "not recorded in " + std::string(kManifestName), values);
            has_inf = false;
        }
    }
    run.digits = name_digits(pair.count);
    if (!collect_offsets(&pair, &run.offsets))
        return PIXDUMP_EXIT_FAILED;

    AtlasSink sink;
    sink.run = &run;
    if (const int failed = walk_run_pictures(&pair, sink, &run.failed))
        return failed;
    if (run.cells.empty()) {
        modern::report(kProgram, pair.files.tab, "no pictures to draw");
        return PIXDUMP_EXIT_FAILED;
    }
    std::vector<AtlasSheetBounds> sheets;
    size_t too_large = 0;
    if (!lay_out(&run, &sheets, &too_large)) {
        modern::report(kProgram, pair.files.tab,
                       "picture " + std::to_string(run.cells[too_large].number) + " does not fit in a sheet of " +
                           std::to_string(preview::kMaxSheetSide) + " pixels a side");
        return PIXDUMP_EXIT_FAILED;
    }
    ManifestHead head = pair_manifest_head(pair, palette.path, options.full_range);
    head.pictures = picture_format(PictureFormat::Png).name;
    head.working_folder = working_folder(folder_of(options.output));
    if (has_inf)
        record_groups(inf, groups, inf_tail, &head);
    head.palette_choice = options.palette.empty() ? "same base name" : "--palette";
    if (make_output_folder(folder_of(options.output)) != 0)
        return PIXDUMP_EXIT_FAILED;
    DamageReport damage;
    for (const PAIR_ENTRY& entry : run.damaged)
        report_damage(&damage, pair.files.pixel, entry, "drawn as decoded");
    end_damage_report(damage, pair.files.pixel, "drawn as decoded");
    try {
        // Each picture's transparency as the sheet gives it, as extract
        // records it for its files: the transparent index, or the mask.
        bool masked = false;
        const int transparent = choose_atlas_transparent(run, &masked);
        for (size_t c = 0; c < run.cells.size(); ++c) {
            if (!run.cells[c].has_transparent)
                continue;
            ManifestEntry& line = run.entries[run.cell_entries[c]];
            if (masked)
                line.mask = name_of(mask_path_of(sheet_path(options.output, run.cells[c].sheet, sheets.size())));
            else
                line.transparent = transparent;
        }
        std::string manifest = manifest_head(head);
        for (size_t e = 0; e < run.entries.size(); ++e)
            manifest += manifest_entry(run.entries[e], e == 0);
        manifest += manifest_tail(!run.entries.empty());
        while (!manifest.empty() && manifest.back() == '\n')
            manifest.pop_back();
        if (const int failed = write_files(&run, sheets, palette, manifest, transparent, masked))
            return failed;
    } catch (const std::bad_alloc&) {
        modern::report_out_of_memory(kProgram, options.output, "cannot make the sheet");
        return PIXDUMP_EXIT_FAILED;
    } catch (const std::length_error&) {
        modern::report_out_of_memory(kProgram, options.output, "cannot make the sheet");
        return PIXDUMP_EXIT_FAILED;
    }
    if (!options.quiet) {
        const std::string first = sheet_path(options.output, 0, sheets.size());
        const std::string last = sheet_path(options.output, sheets.size() - 1, sheets.size());
        const std::string line =
            std::string(kProgram) + ": " + modern::counted(run.cells.size(), "picture", "pictures") + " on " +
            modern::counted(sheets.size(), "atlas sheet", "atlas sheets") + ", " +
            (sheets.size() == 1 ? first : first + " to " + last) + " with " +
            (sheets.size() == 1 ? json_path_of(first) : "their .json atlases") + "; " + std::to_string(run.skipped) +
            " skipped, " + std::to_string(damage.count) + " damaged\n";
        fputs(line.c_str(), stderr);
    }
    return PIXDUMP_EXIT_OK;
}

}  // namespace pixdump
