// The top page of a game folder's extraction, OUT/index.html: every pair
// extracted as a small contact sheet of its first pictures, each linking to
// the pair's own gallery page. Self-contained like the pair's page: its
// style inside it, nothing fetched but the pictures beside it, which load
// lazily.
#ifndef PIXDUMP_BATCH_GAME_PAGE_H
#define PIXDUMP_BATCH_GAME_PAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace batch {

// Pictures on a pair's contact sheet, at most.
constexpr size_t kSheetPictures = 24;

struct GamePagePair {
    std::string key;                 // "DATA/SPR8"
    std::string kind;                // "8bpp", "jty", "4bpp"
    std::string folder;              // the pair's folder, relative to the page: "DATA/SPR8"
    uint64_t pictures = 0;           // pictures written
    std::vector<std::string> files;  // the sheet's pictures, relative to the pair's folder
};

// The page's text.
std::string build_game_page(const std::string& title, const std::vector<GamePagePair>& pairs);

// True when the file at `path` is a page build_game_page wrote, which a
// later run may replace without --force.
bool is_game_page(const std::string& path);

// The first kSheetPictures picture files that the pixdump.json of `dir`
// names, and the count of all; false when it cannot be read.
bool sheet_pictures(const std::string& dir, std::vector<std::string>* files, uint64_t* pictures);

}  // namespace batch

#endif
