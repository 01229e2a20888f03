/*
 * Lets a pack take its pictures from atlas sheets instead of single picture files. find_sheets
 * runs first: it decides whether the inputs are sheets, fills run->sheets and makes the sheet with
 * the manifest the run's manifest file. read_sheets then lists the frames as the run's pictures,
 * and cut_frame turns one frame at a time into a PNG in memory. Sheet pixels come in through
 * load_sheet, which holds one sheet at a time and checks it on its first load. check_unread_sheets
 * does the same for sheets that no cut has loaded.
 */
#include "tools/pixdump/pack/sheet_input.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/name_lookup.h"
#include "formats/png_read.h"
#include "formats/png_write.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// An atlas of the most entries a TAB holds is far below this; so is a
// sheet of 16,384 pixels a side.
constexpr size_t kMaxAtlasFile = size_t{1} << 30;
// The largest sheet read: what `sheet --atlas` writes at most.
const pixfmt::ReadLimits kSheetLimits{16384, 16384};

// Failed is the one outcome already reported; for NotAtlas and Foreign, take_sheets decides
// whether to skip the file or complain.
enum class AtlasRead {
    Atlas,     // *sheet and *frames hold it
    NotAtlas,  // JSON, or a file, that is no atlas
    Foreign,   // an atlas another program wrote
    Failed,    // reported
};

std::string folder_of_file(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Signed values are taken too if they are not negative. The JSON library holds 3.0 as a
// floating-point number, so it is refused, as is -1. `max` must fit in 32 bits, or the cast to
// *out would cut the value.
bool whole_number(const Json& value, uint64_t max, uint32_t* out)
{
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<int64_t>() >= 0))
        return false;
    const uint64_t n = value.get<uint64_t>();
    if (n > max)
        return false;
    *out = uint32_t(n);
    return true;
}

// A field that must be a whole number: false after the message.
bool read_number(const std::string& path, const Json& object, const char* key, const std::string& where, uint64_t max,
                 uint32_t* out)
{
    const auto found = object.find(key);
    if (found != object.end() && whole_number(*found, max, out))
        return true;
    modern::report(kProgram, path, where + "." + key,
                   found == object.end() ? "missing" : "not a whole number from 0 to " + std::to_string(max));
    return false;
}

// Strict about the type: 0 or null under the key does not count as false, so such a frame is
// refused.
bool false_or_missing(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || (found->is_boolean() && !found->get<bool>());
}

// JSON without "frames" and "meta" is silently no atlas. After Failed, *sheet and *frames may be
// partly filled, so the caller passes fresh ones for each file. Frames go into a list with their
// entry numbers, not a map, so that take_sheets can see duplicates.
AtlasRead parse_atlas(const std::string& path, const Json& json, AtlasSheet* sheet,
                      std::vector<std::pair<uint32_t, AtlasFrame>>* frames)
{
    if (!json.is_object() || !json.contains("frames") || !json.contains("meta"))
        return AtlasRead::NotAtlas;
    // The contains tests above make these lookups valid: operator[] on a const object must not be
    // given a missing key.
    const Json& meta = json["meta"];
    const Json& list = json["frames"];
    if (!meta.is_object() || !list.is_object()) {
        modern::report(kProgram, path, "cannot be packed",
                       "\"frames\" and \"meta\" must be objects, as in a JSON-hash atlas");
        return AtlasRead::Failed;
    }
    // Tested before the other meta fields, so that another program's atlas is called foreign and
    // not faulty.
    const auto app = meta.find("app");
    if (app == meta.end() || !app->is_string() || app->get<std::string>() != "pixdump")
        return AtlasRead::Foreign;
    const auto manifest = meta.find("manifest");
    const auto image = meta.find("image");
    const auto set = meta.find("set");
    // The manifest key must be there but may be null. sheet->manifest then stays empty, and
    // take_sheets looks for the sheet where it is not.
    if (manifest == meta.end() || !(manifest->is_object() || manifest->is_null()) || set == meta.end() ||
        !set->is_string() || image == meta.end() || !image->is_string()) {
        modern::report(kProgram, path, "cannot be packed",
                       "an atlas without meta.manifest, meta.set or meta.image; pack reads the atlases pixdump "
                       "sheet --atlas writes");
        return AtlasRead::Failed;
    }
    sheet->set = set->get<std::string>();
    sheet->json_path = path;
    // Built from the folder of the JSON file, so the current folder does not matter.
    sheet->image_path = output_path(folder_of_file(path), image->get<std::string>());
    const auto mask = meta.find("mask");
    if (mask != meta.end() && mask->is_string())
        sheet->mask_path = output_path(folder_of_file(path), mask->get<std::string>());
    if (manifest->is_object())
        sheet->manifest = manifest->dump();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string where = "frames[" + Json(it.key()).dump() + "]";
        const Json& f = it.value();
        if (!f.is_object() || !f.contains("frame") || !f["frame"].is_object()) {
            modern::report(kProgram, path, where + ".frame", "missing, or not an object");
            return AtlasRead::Failed;
        }
        // cut_frame copies the rectangle just as it lies on the sheet, so a turned or cropped
        // frame would give a wrong picture.
        if (!false_or_missing(f, "rotated") || !false_or_missing(f, "trimmed")) {
            modern::report(kProgram, path, where,
                           "a rotated or trimmed frame; pack reads frames as sheet --atlas writes them, upright and "
                           "whole");
            return AtlasRead::Failed;
        }
        AtlasFrame frame;
        frame.name = it.key();
        uint32_t number = 0;
        const Json& rect = f["frame"];
        // Entry numbers start at 0, hence the limit of one less than the maximum count. The
        // rectangle is held just to 32 bits here, as the image has not been read yet; load_sheet
        // compares it with the image and refuses empty frames.
        if (!read_number(path, f, "entry", where, kMaxManifestEntries - 1, &number) ||
            !read_number(path, rect, "x", where + ".frame", UINT32_MAX, &frame.x) ||
            !read_number(path, rect, "y", where + ".frame", UINT32_MAX, &frame.y) ||
            !read_number(path, rect, "w", where + ".frame", UINT32_MAX, &frame.width) ||
            !read_number(path, rect, "h", where + ".frame", UINT32_MAX, &frame.height))
            return AtlasRead::Failed;
        frames->emplace_back(number, frame);
    }
    return AtlasRead::Atlas;
}

AtlasRead read_atlas(const std::string& path, AtlasSheet* sheet, std::vector<std::pair<uint32_t, AtlasFrame>>* frames)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), kMaxAtlasFile, &bytes, &length, &error);
    if (r == 4) {
        modern::report(kProgram, path, "cannot be packed", "more than " + std::to_string(kMaxAtlasFile) + " bytes");
        return AtlasRead::Failed;
    }
    if (r != 0) {
        modern::report_system(kProgram, path, "cannot read", error);
        return AtlasRead::Failed;
    }
    try {
        // With exceptions turned off, text that is not JSON gives a discarded value, so a stray
        // file ends as NotAtlas and not as an error.
        const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (json.is_discarded())
            return AtlasRead::NotAtlas;
        return parse_atlas(path, json, sheet, frames);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const Json::exception&) {
    }
    modern::report_out_of_memory(kProgram, path, "cannot read");
    return AtlasRead::Failed;
}

bool is_manifest_name(const std::string& path)
{
    return names_equal_ignoring_case(fs::path(path).filename().string(), kManifestName);
}

// The sheets' JSON files of a folder, sorted; a folder that cannot be read
// has none, and the folder's own reading says why.
std::vector<std::string> folder_jsons(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code failure;
    // The error_code forms keep a folder failure from throwing; it ends the loop with the names
    // found so far.
    for (fs::directory_iterator it(fs::path(dir), failure), end; !failure && it != end; it.increment(failure)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // The length test leaves out a file called just .json. The manifest is left out because
        // find_sheets looks for it separately.
        if (name.size() > 5 && ends_with_ignoring_case(name, ".json") && !is_manifest_name(name) &&
            fs::is_regular_file(it->path(), kind))
            found.push_back(output_path(dir, name));
    }
    // Directory order is unspecified; sorting keeps the sheet indexes and messages the same from
    // run to run.
    std::sort(found.begin(), found.end());
    return found;
}

int refuse_mixed(const std::string& dir, const std::string& sheet, const std::string& other)
{
    modern::report(kProgram, where(dir), "cannot be packed",
                   "it holds atlas sheets (" + fs::path(sheet).filename().string() + ") and " + other +
                       "; pack either, from a folder of its own (or name the sheets' .json files)");
    return PIXDUMP_EXIT_FAILED;
}

// `all_must_be` is for several named inputs, where a file that is no sheet is a usage error;
// `folder` is for a directory listing, where it is skipped. With both false there is one named
// file: a foreign atlas gets its own message, while a file that is no atlas is passed over and
// `active` ends false.
int take_sheets(PackRun* run, const std::vector<std::string>& candidates, bool all_must_be, bool folder)
{
    SheetInput& input = run->sheets;
    for (const std::string& path : candidates) {
        AtlasSheet sheet;
        std::vector<std::pair<uint32_t, AtlasFrame>> frames;
        const AtlasRead read = read_atlas(path, &sheet, &frames);
        if (read == AtlasRead::Failed)
            return PIXDUMP_EXIT_FAILED;
        if (read == AtlasRead::Foreign && candidates.size() == 1 && !all_must_be && !folder) {
            modern::report(kProgram, path, "cannot be packed",
                           "an atlas another program wrote; pack reads the atlases of pixdump sheet --atlas, whose "
                           "meta holds the pair's manifest");
            return PIXDUMP_EXIT_FAILED;
        }
        if (read != AtlasRead::Atlas) {
            // In a folder, other programs' JSON files are not pack's.
            if (!all_must_be)
                continue;
            modern::report_usage(kProgram, path + ": not an atlas sheet's JSON (pixdump sheet --atlas writes them); "
                                                  "several inputs are packed only as the sheets of one pair");
            return PIXDUMP_EXIT_USAGE;
        }
        if (!input.sheets.empty() && sheet.set != input.sheets.front().set) {
            modern::report(kProgram, path, "cannot be packed",
                           "it is a sheet of another set than " + input.sheets.front().json_path +
                               "; pack the sheets of one sheet --atlas run together");
            return PIXDUMP_EXIT_FAILED;
        }
        // The sheet is pushed after its frames, so the present size is the index it will get.
        const uint32_t index = uint32_t(input.sheets.size());
        for (auto& [number, frame] : frames) {
            frame.sheet = index;
            // emplace leaves an existing entry alone, so on a duplicate placed.first is the
            // earlier frame, which the message names.
            const auto placed = input.frames.emplace(number, frame);
            if (!placed.second) {
                const AtlasFrame& first = placed.first->second;
                // When both frames are in the present sheet, that sheet is not in the list yet:
                // for the third sheet first.sheet is 2 and the size is 2, so the name comes from
                // `path`.
                const std::string first_json =
                    first.sheet < input.sheets.size() ? input.sheets[first.sheet].json_path : path;
                modern::report(kProgram, path, "cannot be packed",
                               "entry " + std::to_string(number) + " has two frames, " + first.name + " in " +
                                   first_json + " and " + frame.name);
                return PIXDUMP_EXIT_FAILED;
            }
        }
        input.sheets.push_back(std::move(sheet));
    }
    // Finding no sheet is not an error: `active` is false, and find_sheets then leaves
    // manifest_path and dir alone.
    input.active = !input.sheets.empty();
    if (!input.active)
        return PIXDUMP_EXIT_OK;
    // The sheet that carries the manifest first: it names the run's pair.
    const auto first = std::find_if(input.sheets.begin(), input.sheets.end(),
                                    [](const AtlasSheet& sheet) { return !sheet.manifest.empty(); });
    if (first == input.sheets.end()) {
        modern::report(kProgram, input.sheets.front().json_path, "cannot be packed",
                       "the first sheet of its set, which holds the pair's manifest, is not given; pack every sheet "
                       "of the set");
        return PIXDUMP_EXIT_FAILED;
    }
    if (first != input.sheets.begin()) {
        // The frames have to follow the swap. With sheets 0 to 2 and the manifest in 2, frames of
        // sheet 2 become 0, those of 0 become 2, and those of 1 stay.
        const uint32_t moved = uint32_t(first - input.sheets.begin());
        std::swap(input.sheets.front(), *first);
        for (auto& [number, frame] : input.frames)
            frame.sheet = frame.sheet == moved ? 0 : frame.sheet == 0 ? moved : frame.sheet;
    }
    return PIXDUMP_EXIT_OK;
}

void put_opacity(unsigned char* out, const unsigned char* rgb, unsigned alpha)
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = static_cast<unsigned char>(alpha);
}

}  // namespace

// Several inputs must all be sheets, a folder may hold sheets or be an ordinary picture folder,
// and a single file is tried unless it has the manifest's name. Other paths, such as a missing
// one, return OK with `active` false.
int find_sheets(PackRun* run)
{
    std::vector<std::string> inputs = run->options->inputs;
    if (inputs.empty())
        inputs.push_back(run->options->input);
    try {
        if (inputs.size() > 1) {
            if (const int failed = take_sheets(run, inputs, true, false))
                return failed;
        } else {
            const std::string& input = inputs.front();
            std::error_code failure;
            const fs::file_status status = fs::status(fs::path(input), failure);
            if (fs::is_directory(status)) {
                if (const int failed = take_sheets(run, folder_jsons(input), false, true))
                    return failed;
                if (!run->sheets.active)
                    return PIXDUMP_EXIT_OK;
                const std::string& first = run->sheets.sheets.front().json_path;
                std::string manifest;
                const int lookup = find_input_file(output_path(input, kManifestName), &manifest);
                // Sheets next to a manifest or picture files are refused, because two sources
                // could then give a picture for the same entry.
                if (lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE)
                    return refuse_mixed(input, first, std::string("a ") + kManifestName + " of picture files");
                FolderPictures pictures;
                int error = 0;
                std::string problem;
                // A scan that fails is not reported here and does not stop the run; it just gives
                // no ground for a refusal.
                if (scan_picture_folder(input, &pictures, &error, &problem) == PictureFolderResult::Ok &&
                    !pictures.numbers.empty()) {
                    const PictureFiles& files = pictures.numbers.front();
                    return refuse_mixed(
                        input, first,
                        "picture files (" +
                            (files.png.empty() ? files.bmp.empty() ? files.mask : files.bmp : files.png) + ")");
                }
            } else if (fs::is_regular_file(status) && !is_manifest_name(input)) {
                if (const int failed = take_sheets(run, inputs, false, false))
                    return failed;
            }
        }
    } catch (const std::bad_alloc&) {
        modern::report_system(kProgram, inputs.front(), "cannot be packed", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    } catch (const std::length_error&) {
        modern::report_system(kProgram, inputs.front(), "cannot be packed", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    if (run->sheets.active) {
        // take_sheets has put the sheet with the manifest first, so its JSON serves as the
        // manifest file and its folder as the run's.
        run->manifest_path = run->sheets.sheets.front().json_path;
        run->dir = folder_of_file(run->manifest_path);
    }
    return PIXDUMP_EXIT_OK;
}

namespace {

int read_image(const std::string& path, std::vector<unsigned char>* bytes)
{
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), kMaxAtlasFile, bytes, &length, &error);
    if (r == 0)
        return PIXDUMP_EXIT_OK;
    if (r == 4)
        modern::report(kProgram, path, "cannot be packed",
                       "more than " + std::to_string(kMaxAtlasFile) + " bytes, more than a sheet holds");
    else
        modern::report_system(kProgram, path, "cannot read", error);
    return PIXDUMP_EXIT_FAILED;
}

// Fills `index` or `rgba`, with `indexed` telling which, then the mask if the sheet names one.
int read_sheet(AtlasSheet* sheet)
{
    std::vector<unsigned char> bytes;
    if (const int failed = read_image(sheet->image_path, &bytes))
        return failed;
    // The indexed reader goes first, and its result tells the kind of PNG: true colour and grey
    // are read again as RGBA. PartialAlpha still leaves a usable indexed image, so `indexed` is
    // set before `read` can be replaced.
    pixfmt::PngReadResult read = pixfmt::read_indexed_png(sheet->index, bytes.data(), bytes.size(), kSheetLimits);
    sheet->indexed = read == pixfmt::PngReadResult::Ok || read == pixfmt::PngReadResult::PartialAlpha;
    if (read == pixfmt::PngReadResult::TrueColour || read == pixfmt::PngReadResult::Grey)
        read = pixfmt::read_rgba_png(sheet->rgba, bytes.data(), bytes.size(), kSheetLimits);
    if (read != pixfmt::PngReadResult::Ok && !sheet->indexed) {
        modern::report(kProgram, sheet->image_path, "cannot be packed", pixfmt::png_read_result_text(read));
        return PIXDUMP_EXIT_FAILED;
    }
    if (sheet->indexed) {
        // A sheet is simple when a single transparent index can say everything. On a first read
        // with alpha 0 at entries 3 and 9, 3 becomes the transparent index and 9 clears `simple`,
        // as an alpha of 128 would.
        sheet->simple = true;
        for (int i = 0; i < 256; ++i) {
            const unsigned alpha = sheet->index.alpha[size_t(i)];
            if (alpha == 0 && sheet->transparent < 0)
                sheet->transparent = i;
            else if (alpha != 255)
                sheet->simple = false;
        }
    }
    if (sheet->mask_path.empty())
        return PIXDUMP_EXIT_OK;
    if (const int failed = read_image(sheet->mask_path, &bytes))
        return failed;
    const pixfmt::PngReadResult masked = pixfmt::read_mask_png(sheet->mask, bytes.data(), bytes.size(), kSheetLimits);
    const uint32_t width = sheet->indexed ? sheet->index.width : sheet->rgba.width;
    const uint32_t height = sheet->indexed ? sheet->index.height : sheet->rgba.height;
    if (masked != pixfmt::PngReadResult::Ok) {
        modern::report(kProgram, sheet->mask_path, "cannot be packed", pixfmt::png_read_result_text(masked));
        return PIXDUMP_EXIT_FAILED;
    }
    // drawn uses one pixel position for both the sheet and its mask, so a mask of another size
    // would be read at the wrong place or past its end.
    if (sheet->mask.width != width || sheet->mask.height != height) {
        modern::report(kProgram, sheet->mask_path, "cannot be packed",
                       std::to_string(sheet->mask.width) + " x " + std::to_string(sheet->mask.height) +
                           " pixels, where its sheet is " + std::to_string(width) + " x " + std::to_string(height));
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

// Meaningful while the sheet is loaded: load_sheet empties the images of the one it lets go.
uint32_t sheet_width(const AtlasSheet& sheet)
{
    return sheet.indexed ? sheet.index.width : sheet.rgba.width;
}
uint32_t sheet_height(const AtlasSheet& sheet)
{
    return sheet.indexed ? sheet.index.height : sheet.rgba.height;
}

// Whether the pixel at `p` (y * width + x) is drawn. On a sheet with a mask
// a pixel of the transparent entry is drawn where the mask marks it black.
bool drawn(const AtlasSheet& sheet, size_t p)
{
    // Just alpha 0 is clear; a pixel of alpha 1 counts as drawn. In RGBA the alpha is the fourth
    // byte, so pixel 5 has it at 23.
    const bool clear = sheet.indexed ? sheet.index.alpha[sheet.index.index[p]] == 0 : sheet.rgba.rgba[p * 4 + 3] == 0;
    if (!clear)
        return true;
    // The mask is asked about clear pixels alone, so it can add drawn pixels but not take any
    // away.
    return !sheet.mask_path.empty() && sheet.mask.transparent[p] == 0;
}

// A pixel drawn where no frame is would be lost by the pack: refused (the
// run goes on checking, and writes nothing).
void check_outside(PackRun* run, uint32_t s)
{
    // Needs the sheet loaded and its frames already found to lie inside it, since the fill below
    // writes without a bounds check. `framed` has one byte per pixel, set to 1 where a frame
    // covers it.
    const AtlasSheet& sheet = run->sheets.sheets[s];
    const size_t width = sheet_width(sheet);
    std::vector<unsigned char> framed(width * sheet_height(sheet), 0);
    for (const auto& [number, frame] : run->sheets.frames) {
        if (frame.sheet != s)
            continue;
        for (uint32_t y = 0; y < frame.height; ++y)
            std::fill_n(framed.begin() + long((size_t(frame.y) + y) * width + frame.x), frame.width, 1);
    }
    uint64_t outside = 0;
    size_t first = 0;
    for (size_t p = 0; p < framed.size(); ++p) {
        if (framed[p] == 0 && drawn(sheet, p)) {
            // Keeps the first position in reading order. The message splits it into x, first %
            // width, and y, first / width: 250 on a sheet 100 wide is (50, 2).
            if (outside++ == 0)
                first = p;
        }
    }
    if (outside == 0)
        return;
    run->refused = true;
    progress_erase(&run->bar);
    modern::report(kProgram, sheet.image_path, "cannot be packed",
                   modern::counted(outside, "pixel is", "pixels are") + " drawn outside every frame of " +
                       sheet.json_path + ", the first at (" + std::to_string(first % width) + ", " +
                       std::to_string(first / width) +
                       "); they would be lost: clear them, or draw them inside a picture's frame");
}

// Sheet `s` read, in place of the one read before (only one is held at a
// time: the frames come in the order of the sheets), its frames checked to
// lie inside it, and, the first time, its pixels outside every frame.
int load_sheet(PackRun* run, uint32_t s)
{
    SheetInput& input = run->sheets;
    if (input.loaded == int64_t{s})
        return PIXDUMP_EXIT_OK;
    // The held sheet is emptied before the next is read, so two are not in memory together.
    // `loaded` goes back to -1 because a failed read would otherwise leave the emptied sheet
    // marked as held.
    if (input.loaded >= 0) {
        AtlasSheet& held = input.sheets[size_t(input.loaded)];
        held.index = pixfmt::IndexedImage{};
        held.rgba = pixfmt::RgbaImage{};
        held.mask = pixfmt::MaskImage{};
        input.loaded = -1;
    }
    AtlasSheet& sheet = input.sheets[s];
    if (const int failed = read_sheet(&sheet))
        return failed;
    input.loaded = s;
    // A sheet can be loaded again when cuts move back to it. `checked` outlives the pixels, so the
    // checks and their messages are not repeated.
    if (sheet.checked)
        return PIXDUMP_EXIT_OK;
    sheet.checked = true;
    for (const auto& [number, frame] : input.frames) {
        if (frame.sheet != s)
            continue;
        // Added in 64 bits: in 32 bits, x 4294967295 with width 2 would wrap to 1 and pass.
        if (frame.width == 0 || frame.height == 0 || uint64_t{frame.x} + frame.width > sheet_width(sheet) ||
            uint64_t{frame.y} + frame.height > sheet_height(sheet)) {
            progress_erase(&run->bar);
            modern::report(kProgram, sheet.json_path, "frames[" + Json(frame.name).dump() + "]",
                           "the frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + " at (" +
                               std::to_string(frame.x) + ", " + std::to_string(frame.y) + ") is not inside " +
                               sheet.image_path + ", " + std::to_string(sheet_width(sheet)) + " x " +
                               std::to_string(sheet_height(sheet)));
            return PIXDUMP_EXIT_FAILED;
        }
    }
    check_outside(run, s);
    return PIXDUMP_EXIT_OK;
}

// Runs a step and turns a failed allocation into a reported exit code; other exceptions pass
// through.
int with_memory(PackRun* run, const std::function<int()>& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    progress_erase(&run->bar);
    modern::report_system(kProgram, run->manifest_path, "cannot be packed", ENOMEM);
    return PIXDUMP_EXIT_FAILED;
}

}  // namespace

// Reads no image. `png` gets the frame's name, not the path of a file; cut_frame finds the frame
// again by its number.
int read_sheets(PackRun* run)
{
    return with_memory(run, [run] {
        for (const auto& [number, frame] : run->sheets.frames) {
            PictureFiles files;
            files.number = number;
            files.png = frame.name;
            run->files.numbers.push_back(files);
        }
        return PIXDUMP_EXIT_OK;
    });
}

// To be called after the cuts: a sheet none of them needed would otherwise escape the frame and
// outside-pixel checks. Loading it replaces the sheet held.
int check_unread_sheets(PackRun* run)
{
    for (uint32_t s = 0; s < run->sheets.sheets.size(); ++s) {
        if (run->sheets.sheets[s].checked)
            continue;
        if (const int failed = with_memory(run, [run, s] { return load_sheet(run, s); }))
            return failed;
    }
    return PIXDUMP_EXIT_OK;
}

// *file is made to point into *bytes and *mask, so both must outlive it and stay unchanged while
// it is used. Without a mask on the sheet, *mask and the mask fields of *file are left as they
// were.
int cut_frame(PackRun* run, uint32_t number, std::vector<unsigned char>* bytes, std::vector<unsigned char>* mask,
              PictureFile* file)
{
    const auto found = run->sheets.frames.find(number);
    if (found == run->sheets.frames.end()) {
        progress_erase(&run->bar);
        modern::report(kProgram, run->manifest_path, "entry " + std::to_string(number) + " holds a picture",
                       "no sheet given has a frame for it; pack every sheet of the set, or pack with --base PAIR "
                       "to keep that pair's bytes for it");
        return PIXDUMP_EXIT_FAILED;
    }
    const AtlasFrame& frame = found->second;
    // Must come before the sheet's width is taken, since this sheet may have been emptied to make
    // room for another.
    if (const int failed = with_memory(run, [run, &frame] { return load_sheet(run, frame.sheet); }))
        return failed;
    const AtlasSheet& sheet = run->sheets.sheets[frame.sheet];
    const size_t width = sheet_width(sheet);
    const size_t pixels = size_t(frame.width) * frame.height;
    const bool masked = !sheet.mask_path.empty();
    // Text for messages. It is added to file->path as well, which therefore names a place on a
    // sheet and not a file that can be opened.
    const std::string place =
        " (frame " + frame.name + " at " + std::to_string(frame.x) + ", " + std::to_string(frame.y) + ")";
    pixfmt::PngWriteResult made = pixfmt::PngWriteResult::Ok;
    std::vector<unsigned char> clear;
    try {
        std::vector<unsigned char> cut;
        if (masked)
            clear.resize(pixels);
        // A simple sheet keeps its indices and palette, so colours that the palette holds twice
        // stay apart in the cut picture.
        if (sheet.indexed && sheet.simple) {
            cut.resize(pixels);
            for (uint32_t y = 0; y < frame.height; ++y) {
                const size_t from = (size_t(frame.y) + y) * width + frame.x;
                std::copy_n(sheet.index.index.begin() + long(from), frame.width, cut.begin() + long(y) * frame.width);
                // `masked` is part of the loop condition, so without a mask nothing is written to
                // `clear`, which is then empty.
                for (uint32_t x = 0; masked && x < frame.width; ++x)
                    clear[size_t(y) * frame.width + x] = drawn(sheet, from + x) ? 0 : 255;
            }
            // With a mask the mask alone says which pixels are transparent.
            made =
                pixfmt::write_indexed_png(*bytes, frame.width, frame.height, cut.data(), sheet.index.palette,
                                          masked ? pixfmt::kNoTransparentIndex : sheet.transparent, pixfmt::PNG_STORED);
        } else {
            // A single transparent index cannot carry partial alpha or several clear entries, so
            // such sheets are cut as RGBA, like those that were not indexed.
            cut.resize(pixels * 4);
            for (uint32_t y = 0; y < frame.height; ++y) {
                for (uint32_t x = 0; x < frame.width; ++x) {
                    // On a sheet 100 wide with a frame 8 wide at (10, 2), the frame's pixel (3, 1)
                    // is read at 313 and written from byte 44 of the cut.
                    const size_t p = (size_t(frame.y) + y) * width + frame.x + x;
                    unsigned char* out = cut.data() + (size_t(y) * frame.width + x) * 4;
                    if (sheet.indexed) {
                        const unsigned index = sheet.index.index[p];
                        put_opacity(out, sheet.index.palette.data() + index * 3, sheet.index.alpha[index]);
                    } else {
                        std::copy_n(sheet.rgba.rgba.begin() + long(p * 4), 4, out);
                    }
                    if (masked)
                        clear[size_t(y) * frame.width + x] = drawn(sheet, p) ? 0 : 255;
                }
            }
            pixfmt::PngRowHeader header;
            header.width = frame.width;
            header.height = frame.height;
            header.colour = pixfmt::PNG_COLOUR_RGBA;
            header.compression = pixfmt::PNG_STORED;
            // The writer appends to *bytes, so what an earlier cut left there has to go first.
            bytes->clear();
            pixfmt::PngRowWriter writer;
            made = pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, bytes);
            for (uint32_t y = 0; y < frame.height && made == pixfmt::PngWriteResult::Ok; ++y)
                made = pixfmt::png_rows_put(&writer, cut.data() + size_t(y) * frame.width * 4);
        }
        if (made == pixfmt::PngWriteResult::Ok && masked)
            made = pixfmt::write_mask_png(*mask, frame.width, frame.height, clear.data(), pixfmt::PNG_STORED);
    } catch (const std::bad_alloc&) {
        // Turned into the writer's own result, so a failed allocation takes the same report as a
        // failed write.
        made = pixfmt::PngWriteResult::NoMemory;
    } catch (const std::length_error&) {
        made = pixfmt::PngWriteResult::NoMemory;
    }
    if (made != pixfmt::PngWriteResult::Ok) {
        progress_erase(&run->bar);
        modern::report(kProgram, sheet.image_path + place, "cannot be cut out", pixfmt::png_write_result_text(made));
        return PIXDUMP_EXIT_FAILED;
    }
    file->path = sheet.image_path + place;
    file->bytes = bytes->data();
    file->size = bytes->size();
    file->kind = pixfmt::EDITED_PNG;
    if (masked) {
        file->mask_path = sheet.mask_path + place;
        file->mask = mask->data();
        file->mask_size = mask->size();
    }
    return PIXDUMP_EXIT_OK;
}

}  // namespace pixdump::pack
