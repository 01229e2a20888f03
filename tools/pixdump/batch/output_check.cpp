#include "tools/pixdump/batch/output_check.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "common/name_lookup.h"
#include "tools/pixdump/shared/manifest/manifest_read.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/preview/gallery.h"

using pixdump::InputStamp;
using pixdump::kLargestManifestFile;
using pixdump::kManifestName;
using pixdump::Manifest;
using pixdump::ManifestEntry;
using pixdump::ManifestHead;
using pixdump::output_path;
using pixdump::stamp_input;

namespace batch {

namespace fs = std::filesystem;

namespace {

bool same_stamp(const std::string& path, const InputStamp& recorded, InputStamp* now)
{
    return recorded.bytes >= 0 && stamp_input(path, now) && now->bytes == recorded.bytes &&
           now->modified == recorded.modified;
}

// "1300 bytes, modified 2027-01-04T02:10:00Z": to the second, as a user
// compares it with a listing.
std::string stamp_text(const InputStamp& stamp)
{
    if (stamp.bytes < 0)
        return "not measured";
    std::string time = stamp.modified;
    const size_t fraction = time.find('.');
    if (fraction != std::string::npos && !time.empty() && time.back() == 'Z')
        time = time.substr(0, fraction) + "Z";
    return std::to_string(stamp.bytes) + (stamp.bytes == 1 ? " byte" : " bytes") +
           (time.empty() ? std::string() : ", modified " + time);
}

// Extract records a path as it built it; on Windows, whose file systems
// ignore case, that is the extension in lower case where the disk has
// capitals (SPR8.tab for SPR8.TAB).
bool same_path(const std::string& recorded, const std::string& path)
{
#ifdef _WIN32
    return names_equal_ignoring_case(recorded, path);
#else
    return recorded == path;
#endif
}

// symlink_status does not follow links, so a link to a picture is no regular file here; a failed
// lookup gives false as well.
bool regular_file(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(fs::path(path), error));
}

}  // namespace

namespace {

// Reads the manifest of `dir` into `manifest`; true when it reads back whole
// and every file it names is there (its palette.gpl too, where it names
// one), with index.html where `gallery`.
bool read_complete(const std::string& dir, bool gallery, Manifest* manifest)
{
    std::vector<unsigned char> bytes;
    int read_error = 0;
    const std::string manifest_path = output_path(dir, kManifestName);
    int64_t length = -1;
    if (!regular_file(manifest_path) ||
        read_whole_file_within(manifest_path.c_str(), kLargestManifestFile, &bytes, &length, &read_error) != 0)
        return false;
    std::string problem;
    if (parse_manifest(bytes.data(), bytes.size(), manifest, &problem) != pixdump::ManifestRead::Ok)
        return false;
    for (const ManifestEntry& entry : manifest->entries) {
        if ((!entry.file.empty() && !regular_file(output_path(dir, entry.file))) ||
            (!entry.mask.empty() && !regular_file(output_path(dir, entry.mask))))
            return false;
    }
    if (!manifest->head.editor_palette.empty() && !regular_file(output_path(dir, manifest->head.editor_palette)))
        return false;
    return !gallery || regular_file(output_path(dir, preview::kGalleryName));
}

}  // namespace

OutputFolder check_output_folder(const std::string& dir, const ExpectedExtraction& expected, std::string* changed)
{
    std::error_code error;
    const fs::path path(dir);
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return error && status.type() != fs::file_type::not_found ? OutputFolder::Other : OutputFolder::Absent;
    if (status.type() != fs::file_type::directory)
        return OutputFolder::Other;
    if (fs::is_empty(path, error) && !error) {
        // remove takes a folder only while it is empty.
        if (fs::remove(path, error) && !error)
            return OutputFolder::Absent;
        return OutputFolder::Other;
    }
    Manifest manifest;
    if (!read_complete(dir, expected.gallery, &manifest))
        return OutputFolder::Other;
    const ManifestHead& head = manifest.head;
    if (!same_path(head.tab, expected.tab) || !same_path(head.pixels, expected.pixels) ||
        !same_path(head.palette, expected.palette) || head.pictures != expected.pictures ||
        head.full_range != expected.full_range)
        return OutputFolder::Other;
    const struct {
        const std::string& path;
        const InputStamp& stamp;
    } inputs[] = {{head.tab, head.tab_stamp}, {head.pixels, head.pixels_stamp}, {head.palette, head.palette_stamp}};
    for (const auto& input : inputs) {
        InputStamp now;
        if (same_stamp(input.path, input.stamp, &now))
            continue;
        if (changed != nullptr)
            *changed = input.path + " changed (" + stamp_text(input.stamp) + " then; " + stamp_text(now) + " now)";
        return OutputFolder::InputChanged;
    }
    return OutputFolder::SameExtraction;
}

bool holds_complete_gallery(const std::string& dir)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(fs::path(dir), error)))
        return false;
    Manifest manifest;
    return read_complete(dir, true, &manifest);
}

// Grows the path part by part: for "DATA/SPR8" it looks at out/DATA, then out/DATA/SPR8. A part
// that does not exist yet is no link, and the walk goes on.
std::string link_below(const std::string& out, const std::string& relative)
{
    std::string path = out;
    for (size_t at = 0; at < relative.size();) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos)
            end = relative.size();
        path = output_path(path, relative.substr(at, end - at));
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(fs::path(path), error)))
            return path;
        at = end + 1;
    }
    return "";
}

bool real_path(const std::string& name, fs::path* resolved)
{
    // Part by part, not weakly_canonical: that one stops at the first part
    // it cannot reach, so a relative path whose first part is not made yet
    // stays relative and a link to a folder not made yet is not followed,
    // and either would escape the comparison.
    std::error_code error;
    const fs::path whole = fs::absolute(fs::path(name), error);
    if (error)
        return false;
    const fs::path relative = whole.relative_path();
    std::vector<fs::path> parts(relative.begin(), relative.end());
    std::reverse(parts.begin(), parts.end());  // a stack: the next part last
    fs::path path = whole.root_path();
    int links = 0;
    while (!parts.empty()) {
        const fs::path part = parts.back();
        parts.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            path = path.parent_path();
            continue;
        }
        const fs::path next = path / part;
        if (!fs::is_symlink(fs::symlink_status(next, error))) {
            path = next;
            continue;
        }
        // As the system counts them: a loop of links ends here.
        if (++links > 40)
            return false;
        const fs::path target = fs::read_symlink(next, error);
        if (error)
            return false;
        for (auto it = target.end(); it != target.begin();)
            parts.push_back(*--it);
        if (target.is_absolute())
            path = target.root_path();
    }
    *resolved = path;
    return true;
}

bool inside_folder(const std::string& path, const std::string& folder)
{
    fs::path inner, outer;
    if (!real_path(path, &inner) || !real_path(folder, &outer))
        return false;
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace batch
