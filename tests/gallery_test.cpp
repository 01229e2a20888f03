// The gallery page: every entry with its number, size, offset, status and
// link, names escaped for HTML and percent-encoded in links, nothing from
// outside the page; written whole or not at all. The browser test
// (gallery_browser.py) loads it in Chromium.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testdata/builders.h"
#include "tests/support/tool_run.h"
#include "tools/pixdump/preview/gallery.h"

using namespace preview;

namespace {

GalleryEntry entry(uint32_t number, const std::string& file, uint32_t width, uint32_t height, int64_t offset,
                   const std::string& status)
{
    GalleryEntry e;
    e.number = number;
    e.file = file;
    e.width = width;
    e.height = height;
    e.offset = offset;
    e.status = status;
    return e;
}

std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    const size_t b = text.find(to, a);
    if (a == std::string::npos || b == std::string::npos)
        return "(not found)";
    return text.substr(a + from.size(), b - a - from.size());
}

TEST(GalleryPage, EveryEntryWithItsFactsAndALinkToItsFile)
{
    const std::vector<GalleryEntry> entries = {
        entry(0, "pic0000.png", 5, 3, 0x1a, "ok"),
        entry(1, "pic0001.png", 13, 7, 0x2b3c, "leak"),
        entry(2, "", 40, 9, 0x7fffffff, "skipped"),
        entry(12345, "a b#c?&\"<'>.png", 1, 1, 0, "truncated"),
        entry(7, "", 0, 0, -12, "end"),
    };
    std::string page;
    ASSERT_EQ(build_gallery_page(entries, "data/<sample> & \"8\"", "pixdump.json", &page), GalleryResult::Ok);
    // "\u00b7" is the middle dot, "\u00d7" the multiplication sign.
    EXPECT_EQ(between(page, "<main>\n", "<script>"),
              "<section style=\"contain-intrinsic-size: auto 78px\">\n"
              "<figure data-n=\"0\" data-s=\"ok\"><a href=\"pic0000.png\"><img data-src=\"pic0000.png\" width=\"10\" "
              "height=\"6\" alt=\"\"></a><figcaption>0 \u00b7 5\u00d73 \u00b7 0x1a \u00b7 <b>ok</b></figcaption></figure>\n"
              "<figure data-n=\"1\" data-s=\"leak\"><a href=\"pic0001.png\"><img data-src=\"pic0001.png\" width=\"26\" "
              "height=\"14\" alt=\"\"></a><figcaption>1 \u00b7 13\u00d77 \u00b7 0x2b3c \u00b7 <b>leak</b></figcaption>"
              "</figure>\n"
              "<figure data-n=\"2\" data-s=\"skipped\"><div class=\"none\"></div><figcaption>2 \u00b7 40\u00d79 \u00b7 "
              "0x7fffffff \u00b7 <b>skipped</b></figcaption></figure>\n"
              "<figure data-n=\"12345\" data-s=\"truncated\"><a href=\"a%20b%23c%3F%26%22%3C%27%3E.png\"><img "
              "data-src=\"a%20b%23c%3F%26%22%3C%27%3E.png\" width=\"2\" height=\"2\" alt=\"\"></a><figcaption>12345 \u00b7 "
              "1\u00d71 \u00b7 0x0 \u00b7 <b>truncated</b></figcaption></figure>\n"
              "<figure data-n=\"7\" data-s=\"end\"><div class=\"none\"></div><figcaption>7 \u00b7 0\u00d70 \u00b7 -12 "
              "\u00b7 <b>end</b></figcaption></figure>\n"
              "</section>\n");
    EXPECT_EQ(between(page, "<title>", "</title>"), "data/&lt;sample&gt; &amp; &quot;8&quot;");
    EXPECT_EQ(between(page, "<header><strong>", "</strong>"), "data/&lt;sample&gt; &amp; &quot;8&quot;");
    EXPECT_NE(page.find("<a href=\"pixdump.json\">pixdump.json</a>"), std::string::npos);
    // Everything it needs is inside it, and it may fetch nothing else.
    EXPECT_EQ(page.find("://"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("<script src"), std::string::npos);
    EXPECT_NE(page.find("content=\"default-src 'none';"), std::string::npos);
    EXPECT_NE(page.find("image-rendering: pixelated"), std::string::npos);
}

// A picture with a mask file: its card draws it through the mask (the
// page's pixdumpMask, an SVG mask of the file), the checkerboard on its
// link; a page without masks has none of that.
TEST(GalleryPage, APictureWithAMaskIsDrawnThroughIt)
{
    std::vector<GalleryEntry> entries = {entry(0, "pic0000.png", 17, 16, 2, "ok"), entry(1, "pic0001.png", 5, 3, 9, "ok")};
    entries[0].mask = "pic0000 m.mask.png";
    std::string page;
    ASSERT_EQ(build_gallery_page(entries, "b", "pixdump.json", &page), GalleryResult::Ok);
    EXPECT_NE(page.find("<figure data-n=\"0\" data-s=\"ok\"><a href=\"pic0000.png\" class=\"masked\"><img "
                        "data-src=\"pic0000.png\" data-mask=\"pic0000%20m.mask.png\" width=\"34\" height=\"32\" alt=\"\"></a>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<figure data-n=\"1\" data-s=\"ok\"><a href=\"pic0001.png\"><img data-src=\"pic0001.png\" "
                        "width"),
              std::string::npos);
    const size_t masks = page.find("<svg id=\"masks\"");
    ASSERT_NE(masks, std::string::npos);
    EXPECT_EQ(page.find("<svg id=\"masks\"", masks + 1), std::string::npos);
    EXPECT_LT(masks, page.find("<main>"));
    EXPECT_NE(page.find("pixdumpMask(images[i].dataset.mask)"), std::string::npos);
    EXPECT_EQ(page.find("://"), std::string::npos);

    entries[0].mask.clear();
    ASSERT_EQ(build_gallery_page(entries, "b", "pixdump.json", &page), GalleryResult::Ok);
    EXPECT_EQ(page.find("<svg id=\"masks\""), std::string::npos);
    EXPECT_EQ(page.find("class=\"masked\""), std::string::npos);
}

// The cards in sections of 100, each with about the height its cards take
// in rows 1560 pixels wide: cards as wide as the picture twice over or its
// caption, and 14 of frame, 10 apart; rows of the tallest card's height,
// 14 of frame, 20 of caption and 10 below.
TEST(GalleryPage, CardsInSectionsOfAHundredWithTheirEstimatedHeights)
{
    std::vector<GalleryEntry> entries;
    for (uint32_t n = 0; n < 250; ++n)
        entries.push_back(entry(n, "p.png", n < 100 ? 200 : 10, 10, 0, "ok"));
    std::string page;
    ASSERT_EQ(build_gallery_page(entries, "t", "", &page), GalleryResult::Ok);
    const std::string cards = between(page, "<main>\n", "<script>");
    std::vector<std::string> sections;
    for (size_t at = cards.find("<section"); at != std::string::npos; at = cards.find("<section", at + 1))
        sections.push_back(cards.substr(at, cards.find('>', at) + 1 - at));
    // 100 cards 414 wide (the picture), three a row: 34 rows of 64; 100 and
    // 50 cards 118 wide (their captions, such as "100 . 10x10 . 0x0 . ok",
    // of 22 characters at 4.7 pixels each), twelve a row: 9 and 5 rows of 64.
    EXPECT_EQ(sections, (std::vector<std::string>{"<section style=\"contain-intrinsic-size: auto 2176px\">",
                                                  "<section style=\"contain-intrinsic-size: auto 576px\">",
                                                  "<section style=\"contain-intrinsic-size: auto 320px\">"}));
    EXPECT_NE(cards.find("</figure>\n</section>\n<section style=\"contain-intrinsic-size: auto 576px\">\n"
                         "<figure data-n=\"100\" "),
              std::string::npos);
    EXPECT_EQ(cards.substr(cards.size() - 21), "</figure>\n</section>\n");
}

TEST(GalleryPage, NoEntriesAndNoManifest)
{
    std::string page;
    ASSERT_EQ(build_gallery_page({}, "empty", "", &page), GalleryResult::Ok);
    EXPECT_EQ(between(page, "<main>\n", "<script>"), "");
    EXPECT_EQ(page.find(".json"), std::string::npos);
}

TEST(GalleryPage, WrittenWholeOrNotAtAll)
{
    testing_support::TempDir dir;
    const std::vector<GalleryEntry> entries = {entry(0, "pic0000.png", 5, 3, 0x1a, "ok")};
    int error = -1;
    ASSERT_EQ(write_gallery_page(dir.file("index.html"), entries, "t", "", &error), GalleryResult::Ok);
    EXPECT_EQ(error, 0);
    std::string page;
    ASSERT_EQ(build_gallery_page(entries, "t", "", &page), GalleryResult::Ok);
    const pixfmt::Bytes written = dir.read("index.html");
    EXPECT_EQ(std::string(written.begin(), written.end()), page);
    EXPECT_EQ(write_gallery_page(dir.file("no/such/folder/index.html"), entries, "t", "", &error),
              GalleryResult::CannotWrite);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(dir.files(), std::set<std::string>{"index.html"});
}

}  // namespace
