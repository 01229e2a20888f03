/*
 * Reads picture numbers and kinds out of file names, gathers a folder's files into one record per
 * number, and picks which of a number's PNG and BMP file to read. The scan collects the names the
 * parser accepts, sorts them, then folds each run of one number into a record with one slot per
 * kind. The lookup by number is a binary search, so it relies on the sorted order the scan leaves.
 * The choice between files asks the disk for their times only when both exist.
 */
#include "tools/pixdump/pack/picture_folder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/name_lookup.h"
#include "tools/pixdump/shared/output_names.h"

namespace pixdump {

namespace {

namespace fs = std::filesystem;

// The pointer leads into the record itself, so it holds only until the vector of records grows;
// the scan takes a new one for each file, after any record is added.
std::string* slot_of(PictureFiles* files, int kind)
{
    switch (kind) {
    case PICTURE_FILE_PNG:
        return &files->png;
    case PICTURE_FILE_BMP:
        return &files->bmp;
    default:
        return &files->mask;
    }
}

struct NamedFile {
    uint32_t number;
    int kind;
    std::string name;
};

}  // namespace

// Writes *number and *kind only when the whole name fits: pic0007.PNG gives 7 and
// PICTURE_FILE_PNG, while pic.png, without digits, is refused.
bool parse_picture_file_name(const std::string& name, uint32_t* number, int* kind)
{
    if (name.size() < 4 || !names_equal_ignoring_case(name.substr(0, 3), "pic"))
        return false;
    size_t end = 3;
    uint64_t value = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        value = value * 10 + uint64_t(name[end] - '0');
        // Checked at each digit, so the 64-bit value cannot overflow however many digits follow:
        // 4294967295 passes, 4294967296 does not, and leading zeros cost nothing.
        if (value > UINT32_MAX)
            return false;
        ++end;
    }
    if (end == 3)
        return false;
    // All that follows the digits is compared, not just the last extension, so pic7.mask.png is a
    // mask and pic7.old.png is nothing.
    const std::string rest = name.substr(end);
    if (names_equal_ignoring_case(rest, ".png"))
        *kind = PICTURE_FILE_PNG;
    else if (names_equal_ignoring_case(rest, ".bmp"))
        *kind = PICTURE_FILE_BMP;
    else if (names_equal_ignoring_case(rest, ".mask.png"))
        *kind = PICTURE_FILE_MASK;
    else
        return false;
    *number = uint32_t(value);
    return true;
}

PictureFolderResult scan_picture_folder(const std::string& dir, FolderPictures* pictures, int* error,
                                        std::string* problem)
{
    pictures->numbers.clear();
    *error = 0;
    std::vector<NamedFile> named;
    try {
        std::error_code failure;
        fs::directory_iterator it(fs::path(dir.empty() ? "." : dir), failure);
        for (; !failure && it != fs::directory_iterator(); it.increment(failure)) {
            const std::string name = it->path().filename().string();
            uint32_t number = 0;
            int kind = 0;
            // Kept apart from `failure`: a file whose type cannot be read is left out, and the
            // scan goes on.
            std::error_code kind_failure;
            if (parse_picture_file_name(name, &number, &kind) && it->is_regular_file(kind_failure))
                named.push_back(NamedFile{number, kind, name});
        }
        // A failed increment also ends the loop, so only `failure` tells a broken listing from a
        // finished one.
        if (failure) {
            *error = failure.value();
            return PictureFolderResult::Unreadable;
        }
        // One order whatever the folder's: by number, kind, then name.
        std::sort(named.begin(), named.end(), [](const NamedFile& a, const NamedFile& b) {
            if (a.number != b.number)
                return a.number < b.number;
            // The name as last key makes the clash message the same on every run: pic0001.png is
            // named before pic1.png.
            return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
        });
        for (const NamedFile& file : named) {
            // Sorting has put a number's files side by side, so comparing with the last record is
            // enough.
            if (pictures->numbers.empty() || pictures->numbers.back().number != file.number) {
                pictures->numbers.emplace_back();
                pictures->numbers.back().number = file.number;
            }
            std::string* slot = slot_of(&pictures->numbers.back(), file.kind);
            if (!slot->empty()) {
                *problem =
                    *slot + " and " + file.name + " are both picture " + std::to_string(file.number) + "'s; remove one";
                pictures->numbers.clear();
                return PictureFolderResult::TwoNames;
            }
            *slot = file.name;
        }
    } catch (const std::bad_alloc&) {
        *error = ENOMEM;
        // A half-filled table is dropped, so a failed scan leaves no numbers behind.
        pictures->numbers.clear();
        return PictureFolderResult::Unreadable;
    } catch (const std::length_error&) {
        *error = ENOMEM;
        pictures->numbers.clear();
        return PictureFolderResult::Unreadable;
    }
    return PictureFolderResult::Ok;
}

const PictureFiles* picture_files_of(const FolderPictures& pictures, uint32_t number)
{
    const auto it = std::lower_bound(pictures.numbers.begin(), pictures.numbers.end(), number,
                                     [](const PictureFiles& files, uint32_t n) { return files.number < n; });
    if (it == pictures.numbers.end() || it->number != number ||
        (it->png.empty() && it->bmp.empty() && it->mask.empty()))
        return nullptr;
    return &*it;
}

PictureChoice choose_picture_file(const std::string& dir, const PictureFiles& files, int preferred, std::string* name,
                                  int* kind)
{
    // A mask alone is no picture to read.
    if (files.png.empty() && files.bmp.empty())
        return PictureChoice::None;
    int chosen = files.bmp.empty() ? PICTURE_FILE_PNG : PICTURE_FILE_BMP;
    if (!files.png.empty() && !files.bmp.empty()) {
        std::error_code failure;
        const auto png_time = fs::last_write_time(fs::path(output_path(dir, files.png)), failure);
        // Skipped when the PNG's time failed, as a second call that succeeds would clear that
        // error. Times that cannot be read are settled by `preferred`, like equal ones.
        const auto bmp_time = failure ? png_time : fs::last_write_time(fs::path(output_path(dir, files.bmp)), failure);
        if (!failure && png_time != bmp_time)
            chosen = png_time > bmp_time ? PICTURE_FILE_PNG : PICTURE_FILE_BMP;
        else if (preferred == PICTURE_FILE_PNG || preferred == PICTURE_FILE_BMP)
            chosen = preferred;
        else
            return PictureChoice::Ambiguous;
    }
    *kind = chosen;
    *name = chosen == PICTURE_FILE_PNG ? files.png : files.bmp;
    return PictureChoice::Chosen;
}

}  // namespace pixdump
