// The walks of the gallery page: which groups get one, their frames' files
// and sizes, and the bound on how many a page shows. The page itself plays
// in Chromium (gallery_walks_browser.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/pixdump/preview/gallery_walks.h"

using namespace preview;

namespace {

LEVSPRITESINF table_of(const std::vector<uint32_t>& starts)
{
    LEVSPRITESINF table;
    table.count = uint32_t(starts.size()) + 1;
    table.groups.push_back(0);
    table.groups.insert(table.groups.end(), starts.begin(), starts.end());
    table.groups.push_back(0xFFFF);
    return table;
}

// Cards for the pictures first to end - 1, picture n of size (n % 7 + 1) x 10,
// those in `missing` without a file.
std::vector<GalleryEntry> cards(uint32_t first, uint32_t end, const std::vector<uint32_t>& missing = {})
{
    std::vector<GalleryEntry> entries;
    for (uint32_t n = first; n < end; ++n) {
        GalleryEntry e;
        e.number = n;
        e.width = n % 7 + 1;
        e.height = 10;
        if (std::find(missing.begin(), missing.end(), n) == missing.end())
            e.file = "pic" + std::to_string(n) + ".png";
        entries.push_back(e);
    }
    return entries;
}

}  // namespace

TEST(GalleryWalks, GroupsWithTheirPicturesOnThePage)
{
    // Group 0: 10 pictures, too few; group 1: 36 (10 to 45), picture 17 without
    // a file; group 2: 36 (46 to 81), none of them on the page; group 3 runs
    // to the pair's end at 82: none.
    const LEVSPRITESINF table = table_of({10, 46, 82});
    std::vector<GalleryWalk> walks;
    size_t more = 99;
    // Picture 18 draws every colour: its mask file goes with its frame.
    std::vector<GalleryEntry> entries = cards(0, 46, {17});
    entries[18].mask = "pic18 m.mask.png";
    ASSERT_TRUE(plan_gallery_walks(table, 82, entries, &walks, &more));
    EXPECT_EQ(more, 0u);
    ASSERT_EQ(walks.size(), 1u);
    const GalleryWalk& w = walks[0];
    EXPECT_EQ(w.group, 1u);
    EXPECT_EQ(w.first, 10u);
    EXPECT_EQ(w.end, 46u);
    EXPECT_EQ(w.width, 7u);  // the widest of its 36 pictures
    EXPECT_EQ(w.height, 10u);
    // Direction -3 (animation 1): pictures 28 to 33, mirrored; direction 1
    // (animation 5): pictures 16 to 21, 17 without a file.
    ASSERT_EQ(w.frames[1].size(), 6u);
    EXPECT_EQ(w.frames[1][0].file, "pic28.png");
    EXPECT_TRUE(w.flip[1]);
    EXPECT_EQ(w.frames[5][1].file, "");
    EXPECT_EQ(w.frames[5][2].file, "pic18.png");
    EXPECT_EQ(w.frames[5][2].mask, "pic18 m.mask.png");
    EXPECT_EQ(w.frames[5][3].mask, "");
    EXPECT_EQ(w.frames[5][2].width, 18u % 7 + 1);
    EXPECT_FALSE(w.flip[5]);

    std::string page;
    append_gallery_walks(&page, walks, 0);
    EXPECT_NE(page.find("data-frames=\"pic16.png 3 10| 0 0|pic18.png 5 10 pic18%20m.mask.png|pic19.png 6 10|"),
              std::string::npos)
        << page;
    std::string none;
    append_gallery_walks(&none, {}, 0);
    EXPECT_EQ(none, "");
}

TEST(GalleryWalks, AtMostSoManyGroups)
{
    // Every group the same 36 pictures: a table of overlapping groups.
    std::vector<uint32_t> starts;
    for (size_t g = 0; g < 2 * kMaxGalleryWalks + 5; ++g) {
        starts.push_back(36);
        starts.push_back(0);
    }
    const LEVSPRITESINF table = table_of(starts);
    std::vector<GalleryWalk> walks;
    size_t more = 0;
    ASSERT_TRUE(plan_gallery_walks(table, 36, cards(0, 36), &walks, &more));
    EXPECT_EQ(walks.size(), kMaxGalleryWalks);
    EXPECT_EQ(more, kMaxGalleryWalks + 6);  // groups 0, 2, 4, ...: [0, 36) each
    std::string page;
    append_gallery_walks(&page, walks, more);
    EXPECT_NE(page.find("and " + std::to_string(more) + " more groups, not shown"), std::string::npos);
}
