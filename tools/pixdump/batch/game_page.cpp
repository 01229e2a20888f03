/*
 * Produces the HTML index of a game folder's extracted pairs and answers the two questions that go
 * with it: whether an existing file begins like such an index, and which pictures a pair's
 * manifest names. sheet_pictures yields a file list and a count of the kind a GamePagePair
 * carries, and build_game_page turns such pairs into text without touching the disk. The builder
 * and is_game_page share kGenerator, so the opening bytes one writes are the bytes the other
 * compares.
 */
#include "tools/pixdump/batch/game_page.h"

#include <cstring>

#include "common/files.h"
#include "common/stdio_file.h"
#include "tools/pixdump/shared/manifest/manifest_read.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/preview/gallery.h"
#include "tools/pixdump/preview/html_text.h"

using pixdump::kLargestManifestFile;
using pixdump::kManifestName;
using pixdump::Manifest;
using pixdump::ManifestEntry;
using pixdump::output_path;

namespace batch {

namespace {

// The page's first line after the doctype: what is_game_page looks for.
constexpr char kGenerator[] = "<meta name=\"generator\" content=\"pixdump game gallery\">";

constexpr char kStyle[] = R"(<style>
body { font: 14px sans-serif; margin: 0; background: #f4f4f4; color: #222; }
header { padding: 10px 16px; background: #fff; border-bottom: 1px solid #ccc; }
main { display: flex; flex-wrap: wrap; gap: 12px; padding: 12px; }
section { background: #fff; border: 1px solid #ccc; width: 272px; }
section a { color: inherit; text-decoration: none; display: block; padding: 8px; }
.sheet { display: flex; flex-wrap: wrap; gap: 2px; align-items: flex-end; min-height: 40px; max-height: 166px; overflow: hidden;
         background: repeating-conic-gradient(#ddd 0% 25%, #fff 0% 50%) 0 0 / 16px 16px; }
.sheet img { height: 40px; width: auto; max-width: 80px; object-fit: contain; image-rendering: pixelated; }
h2 { font-size: 15px; margin: 6px 0 2px; word-break: break-all; }
p { margin: 0; color: #555; }
</style>
)";

}  // namespace

std::string build_game_page(const std::string& title, const std::vector<GamePagePair>& pairs)
{
    // The doctype line and kGenerator have to stay byte for byte what is_game_page puts together,
    // or pages written earlier are no longer recognised.
    std::string page = "<!DOCTYPE html>\n";
    page += kGenerator;
    page += "\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    preview::append_escaped(&page, title);
    page += "</title>\n";
    page += kStyle;
    page += "</head>\n<body>\n<header><strong>";
    preview::append_escaped(&page, title);
    page += "</strong> \u00b7 " + std::to_string(pairs.size()) + (pairs.size() == 1 ? " pair" : " pairs") +
            "</header>\n<main>\n";
    for (const GamePagePair& pair : pairs) {
        // Names used in links go through append_url first and then, once joined, through
        // append_escaped as attribute values; the key shown as text needs only the second.
        std::string folder;
        preview::append_url(&folder, pair.folder);
        page += "<section data-pair=\"";
        preview::append_escaped(&page, pair.key);
        page += "\"><a href=\"";
        preview::append_escaped(&page, folder + "/" + preview::kGalleryName);
        page += "\"><div class=\"sheet\">";
        // There is no cap here: each file listed becomes an image, so the limit has to be kept
        // where the list is filled.
        for (const std::string& file : pair.files) {
            std::string url;
            preview::append_url(&url, file);
            page += "<img loading=\"lazy\" alt=\"\" src=\"";
            preview::append_escaped(&page, folder + "/" + url);
            page += "\">";
        }
        page += "</div><h2>";
        preview::append_escaped(&page, pair.key);
        page += "</h2><p>";
        preview::append_escaped(&page, pair.kind);
        // The count is the pair's total, not the number of images above it: a pair of 300 pictures
        // can show 24 of them and still say "300 pictures".
        page += " \u00b7 " + std::to_string(pair.pictures) + (pair.pictures == 1 ? " picture" : " pictures") +
                "</p></a></section>\n";
    }
    page += "</main>\n</body>\n</html>\n";
    return page;
}

bool is_game_page(const std::string& path)
{
    const std::string start = std::string("<!DOCTYPE html>\n") + kGenerator;
    StdioFile file = open_input_file(path.c_str());
    if (!file)
        return false;
    std::vector<char> head(start.size());
    // A file shorter than the expected start gives a short fread and so counts as no game page.
    return fread(head.data(), 1, head.size(), file.get()) == head.size() &&
           std::memcmp(head.data(), start.data(), start.size()) == 0;
}

bool sheet_pictures(const std::string& dir, std::vector<std::string>* files, uint64_t* pictures)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    int64_t length = -1;
    if (read_whole_file_within(output_path(dir, kManifestName).c_str(), kLargestManifestFile, &bytes, &length,
                               &error) != 0)
        return false;
    Manifest manifest;
    std::string problem;
    if (parse_manifest(bytes.data(), bytes.size(), &manifest, &problem) != pixdump::ManifestRead::Ok)
        return false;
    *pictures = 0;
    // Entries without a file name are neither listed nor counted. The count goes on after the list
    // is full: 30 named entries and an empty list give 24 files and *pictures 30. The list is
    // appended to, not cleared, so names already in it use up the limit.
    for (const ManifestEntry& entry : manifest.entries) {
        if (entry.file.empty())
            continue;
        ++*pictures;
        if (files->size() < kSheetPictures)
            files->push_back(entry.file);
    }
    return true;
}

}  // namespace batch
