// Contact sheets: the layout (rows, the 16,384-pixel limit, sheets of one
// height), the choice of colours (indexed where the palette leaves room,
// red-green-blue where it does not), whole sheets compared pixel by pixel
// with drawings of what they must show, and the writer's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "formats/png_read.h"
#include "formats/png_write.h"
#include "testdata/builders.h"
#include "tests/support/room_sink.h"
#include "tests/support/sheet_drawing.h"
#include "tools/pixdump/preview/sheet_colours.h"
#include "tools/pixdump/preview/sheet_layout.h"
#include "tools/pixdump/preview/sheet_writer.h"
#include "tools/pixdump/preview/sheets.h"

using namespace preview;
using testing_support::scaled_drawing;
using testing_support::with_transparency;

namespace {

const pixfmt::ReadLimits kSheetLimits{kMaxSheetSide, kMaxSheetSide};

// No entry holds one of the sheet's own colours (green is 1 throughout),
// and red and blue differ at every entry.
pixfmt::Rgb256 test_palette()
{
    pixfmt::Rgb256 palette{};
    for (int i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = static_cast<unsigned char>(i);
        palette[size_t(3 * i + 1)] = 1;
        palette[size_t(3 * i + 2)] = static_cast<unsigned char>(255 - i);
    }
    return palette;
}

SheetCellInfo cell(uint32_t number, uint32_t width, uint32_t height, int status = SHEET_CELL_OK)
{
    SheetCellInfo c;
    c.number = number;
    c.width = width;
    c.height = height;
    c.status = status;
    return c;
}

std::vector<SheetCellInfo> cells_of(uint32_t count, uint32_t width, uint32_t height)
{
    std::vector<SheetCellInfo> cells;
    for (uint32_t i = 0; i < count; ++i)
        cells.push_back(cell(i, width, height));
    return cells;
}

SheetOptions options(uint32_t columns, uint32_t scale = 1)
{
    SheetOptions o;
    o.columns = columns;
    o.scale = scale;
    return o;
}

struct RowWanted {
    uint32_t first_cell, cells, y, area_width, area_height;
};
struct SheetWanted {
    uint32_t first_row, rows, width, height;
};

void expect_layout(const SheetLayout& layout, const std::vector<RowWanted>& rows,
                   const std::vector<SheetWanted>& sheets)
{
    ASSERT_EQ(layout.rows.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(layout.rows[r].first_cell, rows[r].first_cell);
        EXPECT_EQ(layout.rows[r].cells, rows[r].cells);
        EXPECT_EQ(layout.rows[r].y, rows[r].y);
        EXPECT_EQ(layout.rows[r].area_width, rows[r].area_width);
        EXPECT_EQ(layout.rows[r].area_height, rows[r].area_height);
    }
    ASSERT_EQ(layout.sheets.size(), sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s));
        EXPECT_EQ(layout.sheets[s].first_row, sheets[s].first_row);
        EXPECT_EQ(layout.sheets[s].rows, sheets[s].rows);
        EXPECT_EQ(layout.sheets[s].width, sheets[s].width);
        EXPECT_EQ(layout.sheets[s].height, sheets[s].height);
    }
}

// A cell takes its area + 2 (ring) + 3 (gap) across, its area + 2 + 1 + 5
// (number) + 3 down; a sheet adds a gap of 3 on top and at the left.
TEST(SheetLayout, RowsOfColumnsSizedToTheirLargestPicture)
{
    std::vector<SheetCellInfo> cells = {cell(0, 10, 12), cell(1, 20, 5), cell(2, 3, 30), cell(3, 9, 9),
                                        cell(4, 11, 4)};
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells, options(2), &layout), SheetLayoutResult::Ok);
    // Areas 20 x 12, 9 x 30, 11 x 8 (the smallest area is 8 x 8).
    expect_layout(layout, {{0, 2, 3, 20, 12}, {2, 2, 26, 9, 30}, {4, 1, 67, 11, 8}}, {{0, 3, 53, 86}});
}

TEST(SheetLayout, NumbersWidenTheAreaAndSkippedEntriesTakeNoRoom)
{
    std::vector<SheetCellInfo> cells = {cell(123456, 4, 4), cell(7, 200, 200, SHEET_CELL_SKIPPED),
                                        cell(8, 0, 0, SHEET_CELL_EMPTY), cell(9, 9, 10, SHEET_CELL_DAMAGED)};
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells, options(2), &layout), SheetLayoutResult::Ok);
    // "123456" is 6 x 4 - 1 = 23 pixels wide.
    expect_layout(layout, {{0, 2, 3, 23, 8}, {2, 2, 22, 9, 10}}, {{0, 2, 59, 43}});
}

TEST(SheetLayout, RowsEndBeforeTheyPassTheWidthLimit)
{
    // 3 + 63 x 260 = 16,383 pixels; a 64th cell would pass 16,384.
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells_of(64, 255, 10), options(100), &layout), SheetLayoutResult::Ok);
    expect_layout(layout, {{0, 63, 3, 255, 10}, {63, 1, 24, 255, 10}}, {{0, 2, 16383, 45}});
    // At scale 4 the limit is 4,096: 15 cells a row.
    ASSERT_EQ(plan_sheets(cells_of(16, 255, 10), options(100, 4), &layout), SheetLayoutResult::Ok);
    expect_layout(layout, {{0, 15, 3, 255, 10}, {15, 1, 24, 255, 10}}, {{0, 2, 3903, 45}});
}

TEST(SheetLayout, TallPairsSplitIntoSheetsOfAboutOneHeight)
{
    // Rows of 255 + 11 = 266 pixels: 61 fit in 16,384 (3 + 61 x 266 = 16,229), so
    // 100 rows need two sheets, which get 50 each rather than 61 and 39.
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells_of(100, 20, 255), options(1), &layout), SheetLayoutResult::Ok);
    ASSERT_EQ(layout.sheets.size(), 2u);
    for (const SheetBounds& sheet : layout.sheets) {
        EXPECT_EQ(sheet.rows, 50u);
        EXPECT_EQ(sheet.height, 3u + 50 * 266);
        EXPECT_EQ(sheet.width, 3u + 25);
    }
    EXPECT_EQ(layout.sheets[1].first_row, 50u);
    EXPECT_EQ(layout.rows[50].y, 3u);
    EXPECT_EQ(layout.rows[99].y, 3u + 49 * 266);
    // 122 rows: 61 and 61, the most one sheet holds.
    ASSERT_EQ(plan_sheets(cells_of(122, 20, 255), options(1), &layout), SheetLayoutResult::Ok);
    ASSERT_EQ(layout.sheets.size(), 2u);
    EXPECT_EQ(layout.sheets[0].height, 16229u);
    EXPECT_EQ(layout.sheets[1].height, 16229u);
}

TEST(SheetLayout, RefusesWhatCannotBeLaidOut)
{
    SheetLayout layout;
    size_t failed = 99;
    // At scale 64 a sheet is at most 256 pixels a side: a 255-pixel picture with its ring is wider.
    std::vector<SheetCellInfo> cells = {cell(0, 10, 10), cell(1, 255, 10)};
    EXPECT_EQ(plan_sheets(cells, options(4, 64), &layout, &failed), SheetLayoutResult::TooLarge);
    EXPECT_EQ(failed, 1u);
    EXPECT_TRUE(layout.rows.empty());
    EXPECT_TRUE(layout.sheets.empty());
    EXPECT_EQ(plan_sheets(cells, options(0), &layout), SheetLayoutResult::BadOptions);
    EXPECT_EQ(plan_sheets(cells, options(4, 0), &layout), SheetLayoutResult::BadOptions);
    ASSERT_EQ(plan_sheets({}, options(4), &layout), SheetLayoutResult::Ok);
    EXPECT_TRUE(layout.sheets.empty());
}

UsedIndices used_of(std::initializer_list<int> indices)
{
    UsedIndices used{};
    for (int i : indices)
        used[size_t(i)] = true;
    return used;
}

UsedIndices all_used_but(std::initializer_list<int> free_entries)
{
    UsedIndices used;
    used.fill(true);
    for (int i : free_entries)
        used[size_t(i)] = false;
    return used;
}

std::vector<unsigned char> rgb_of(const pixfmt::Rgb256& palette, int entry)
{
    return {palette[size_t(3 * entry)], palette[size_t(3 * entry + 1)], palette[size_t(3 * entry + 2)]};
}

std::vector<unsigned char> chrome_rgb(int chrome)
{
    return {kSheetChromeRgb[chrome][0], kSheetChromeRgb[chrome][1], kSheetChromeRgb[chrome][2]};
}

TEST(SheetColours, IndexedWithTheSheetsColoursInUnusedEntries)
{
    const pixfmt::Rgb256 palette = test_palette();
    SheetColours colours;
    choose_sheet_colours(palette, used_of({1, 2, 3, 255}), false, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_INDEXED);
    EXPECT_EQ(colours.bytes, 1u);
    EXPECT_EQ(colours.transparent_index, -1);
    for (int c = 0; c < SHEET_CHROME_COUNT; ++c) {
        const int entry = colours.chrome[c][0];
        EXPECT_TRUE(entry != 1 && entry != 2 && entry != 3 && entry != 255) << c;
        EXPECT_EQ(rgb_of(colours.palette, entry), chrome_rgb(c)) << c;
    }
    // The numbers and the light squares are both white: one entry.
    EXPECT_EQ(colours.chrome[SHEET_INK][0], colours.chrome[SHEET_CHECKER_LIGHT][0]);
    // The pictures' entries keep their colours and their indices.
    for (int i : {1, 2, 3, 255}) {
        EXPECT_EQ(rgb_of(colours.palette, i), rgb_of(palette, i));
        EXPECT_EQ(colours.picture[i][0], i);
    }
}

TEST(SheetColours, EntriesThatHoldTheColourAlreadyServe)
{
    pixfmt::Rgb256 palette = test_palette();
    // Entry 10, drawn by the pictures, is the background's grey; 20, not drawn, is red.
    for (int k = 0; k < 3; ++k) {
        palette[size_t(30 + k)] = kSheetChromeRgb[SHEET_BACKGROUND][k];
        palette[size_t(60 + k)] = kSheetChromeRgb[SHEET_DAMAGED][k];
    }
    SheetColours colours;
    // Four free entries: enough for white, light grey and the frames' grey.
    choose_sheet_colours(palette, all_used_but({20, 30, 31, 32}), false, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_INDEXED);
    EXPECT_EQ(colours.chrome[SHEET_BACKGROUND][0], 10);
    EXPECT_EQ(colours.chrome[SHEET_DAMAGED][0], 20);
}

TEST(SheetColours, RedGreenBlueWhereThePicturesLeaveNoRoom)
{
    const pixfmt::Rgb256 palette = test_palette();
    SheetColours colours;
    // Five colours of its own: background, white, light grey, red, grey.
    choose_sheet_colours(palette, all_used_but({4, 5, 6, 7, 8}), false, &colours);
    EXPECT_EQ(colours.colour, pixfmt::PNG_COLOUR_INDEXED);
    choose_sheet_colours(palette, all_used_but({4, 5, 6, 7}), false, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_RGB);
    EXPECT_EQ(colours.bytes, 3u);
    EXPECT_EQ(std::vector<unsigned char>(colours.picture[200], colours.picture[200] + 3), rgb_of(palette, 200));
    EXPECT_EQ(std::vector<unsigned char>(colours.chrome[SHEET_DAMAGED], colours.chrome[SHEET_DAMAGED] + 3),
              chrome_rgb(SHEET_DAMAGED));
}

TEST(SheetColours, KeptTransparencyTakesAnEntryOfItsOwnOrAnAlphaChannel)
{
    const pixfmt::Rgb256 palette = test_palette();
    SheetColours colours;
    // No checkerboard: background, white, red, grey and the transparent entry.
    choose_sheet_colours(palette, all_used_but({4, 5, 6, 7, 8}), true, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_INDEXED);
    ASSERT_GE(colours.transparent_index, 4);
    ASSERT_LE(colours.transparent_index, 8);
    for (int c : {SHEET_BACKGROUND, SHEET_INK, SHEET_DAMAGED, SHEET_FRAME})
        EXPECT_NE(colours.chrome[c][0], colours.transparent_index) << c;
    EXPECT_EQ(colours.transparent[0], colours.transparent_index);
    choose_sheet_colours(palette, all_used_but({4, 5, 6, 7}), true, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_RGBA);
    EXPECT_EQ(colours.bytes, 4u);
    EXPECT_EQ(colours.transparent[3], 0);
    EXPECT_EQ(colours.picture[9][3], 255);
}

// The test palette's entries 1 to 9 have no two colours alike, nor one of
// the sheet's own.
std::vector<std::string> drawing_of(const std::vector<unsigned char>& png)
{
    std::vector<std::string> rows = testing_support::sheet_drawing(png, test_palette());
    EXPECT_FALSE(rows.empty());
    return rows;
}

// The decoders' form: indices, and alpha 255 where transparent.
struct TestPicture {
    pixfmt::Picture picture;
    std::vector<unsigned char> alpha;
    explicit TestPicture(std::initializer_list<const char*> rows) : picture(pixfmt::picture_from_rows(rows))
    {
        for (unsigned char o : picture.opaque)
            alpha.push_back(o ? 0 : 255);
    }
    SheetPicture view() const
    {
        SheetPicture p;
        p.width = picture.width;
        p.height = picture.height;
        p.index = picture.index.data();
        p.alpha = alpha.data();
        return p;
    }
};

// Picture 4, asymmetric and 5 wide; picture 17, damaged; entry 250, skipped.
struct SmallPair {
    TestPicture a{"123..", "4....", "5...6"};
    TestPicture b{"77.7", "7..9"};
    std::vector<SheetCellInfo> cells = {cell(4, 5, 3), cell(17, 4, 2, SHEET_CELL_DAMAGED),
                                        cell(250, 0, 0, SHEET_CELL_SKIPPED)};
    std::vector<SheetPicture> pictures = {a.view(), b.view(), SheetPicture()};
};

// One row: areas of 11 x 8 (the widest number, "250", is 11 pixels); each
// picture centred across and standing on the area's bottom; the
// checkerboard's squares are 4 pixels, counted from the picture's corner.
const std::vector<std::string> kSmallSheet = {
    "...................................................",
    "...................................................",
    "...................................................",
    "...................RRRRRRRRRRRRR...FFFFFFFFFFFFF...",
    "...................R...........R...F...........F...",
    "...................R...........R...F...........F...",
    "...................R...........R...F...........F...",
    "...................R...........R...F...........F...",
    "...................R...........R...F...........F...",
    ".......123Wg.......R...........R...F...........F...",
    ".......4WWWg.......R...77W7....R...F...........F...",
    ".......5WWW6.......R...7WW9....R...F...........F...",
    "...................RRRRRRRRRRRRR...FFFFFFFFFFFFF...",
    "...................................................",
    "........W.W............W..WWW.......WWW.WWW.WWW....",
    "........W.W...........WW....W.........W.W...W.W....",
    "........WWW............W....W.......WWW.WWW.W.W....",
    "..........W............W....W.......W.....W.W.W....",
    "..........W...........WWW...W.......WWW.WWW.WWW....",
    "...................................................",
    "...................................................",
    "...................................................",
};

// The transparent pixels of the pictures in kSmallSheet.
const std::vector<std::string> kSmallSheetTransparent = {
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "...................................................",
    "..........xx.......................................",
    "........xxxx.............x.........................",
    "........xxx.............xx.........................",
};

std::vector<unsigned char> write_one_sheet(const SheetLayout& layout, const SmallPair& pair,
                                           const SheetColours& colours)
{
    std::vector<unsigned char> png;
    SheetWriter writer;
    EXPECT_EQ(sheet_begin(&writer, layout, pair.cells, 0, colours, pixfmt::append_png_bytes, &png),
              SheetWriteResult::Ok);
    for (const SheetPicture& p : pair.pictures)
        EXPECT_EQ(sheet_put(&writer, p), SheetWriteResult::Ok);
    EXPECT_TRUE(sheet_complete(writer));
    return png;
}

TEST(SheetPixels, PicturesNumbersCheckerboardAndFrames)
{
    const SmallPair pair;
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(pair.cells, options(3), &layout), SheetLayoutResult::Ok);
    std::vector<std::vector<unsigned char>> pngs;
    ASSERT_EQ(write_sheets_to_memory(layout, pair.cells, pair.pictures, test_palette(), false, 1, &pngs),
              SheetWriteResult::Ok);
    ASSERT_EQ(pngs.size(), 1u);
    EXPECT_EQ(drawing_of(pngs[0]), kSmallSheet);
    // Room in the palette: an indexed file.
    pixfmt::IndexedImage indexed;
    EXPECT_EQ(pixfmt::read_indexed_png(indexed, pngs[0].data(), pngs[0].size(), kSheetLimits), pixfmt::PngReadResult::Ok);
    // The same pictures with their transparent pixels marked by index 0, which they do not draw, and
    // not by a mask: the same file.
    std::vector<SheetPicture> marked = pair.pictures;
    for (size_t c = 0; c < 2; ++c) {
        marked[c].alpha = nullptr;
        marked[c].transparent_index = 0;
    }
    std::vector<std::vector<unsigned char>> marked_pngs;
    ASSERT_EQ(write_sheets_to_memory(layout, pair.cells, marked, test_palette(), false, 1, &marked_pngs),
              SheetWriteResult::Ok);
    EXPECT_EQ(marked_pngs, pngs);
    marked[1].transparent_index = 256;
    EXPECT_EQ(write_sheets_to_memory(layout, pair.cells, marked, test_palette(), false, 1, &marked_pngs),
              SheetWriteResult::BadCell);
}

TEST(SheetPixels, RedGreenBlueSheetsShowTheSame)
{
    const SmallPair pair;
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(pair.cells, options(3), &layout), SheetLayoutResult::Ok);
    SheetColours colours;
    UsedIndices all;
    all.fill(true);
    choose_sheet_colours(test_palette(), all, false, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_RGB);
    EXPECT_EQ(drawing_of(write_one_sheet(layout, pair, colours)), kSmallSheet);
    choose_sheet_colours(test_palette(), all, true, &colours);
    ASSERT_EQ(colours.colour, pixfmt::PNG_COLOUR_RGBA);
    EXPECT_EQ(drawing_of(write_one_sheet(layout, pair, colours)),
              with_transparency(kSmallSheet, kSmallSheetTransparent));
}

TEST(SheetPixels, KeptTransparencyAndScale)
{
    const SmallPair pair;
    SheetLayout layout;
    SheetOptions o = options(3, 3);
    o.alpha = true;
    ASSERT_EQ(plan_sheets(pair.cells, o, &layout), SheetLayoutResult::Ok);
    std::vector<std::vector<unsigned char>> pngs;
    ASSERT_EQ(write_sheets_to_memory(layout, pair.cells, pair.pictures, test_palette(), true, 1, &pngs),
              SheetWriteResult::Ok);
    ASSERT_EQ(pngs.size(), 1u);
    EXPECT_EQ(drawing_of(pngs[0]), scaled_drawing(with_transparency(kSmallSheet, kSmallSheetTransparent), 3));
}

// 70 pictures 8 wide and 255 tall, one a row: two sheets of 35 rows;
// picture k is all index k % 9 + 1.
struct TallPair {
    std::vector<SheetCellInfo> cells = cells_of(70, 8, 255);
    std::vector<std::vector<unsigned char>> index, alpha;
    std::vector<SheetPicture> pictures;
    TallPair() : index(70), alpha(70, std::vector<unsigned char>(8 * 255, 0))
    {
        for (uint32_t k = 0; k < 70; ++k) {
            index[k].assign(8 * 255, static_cast<unsigned char>(k % 9 + 1));
            pictures.push_back({8, 255, index[k].data(), alpha[k].data()});
        }
    }
    TallPair(const TallPair&) = delete;  // the pictures point into its own rows
    TallPair& operator=(const TallPair&) = delete;
};

TEST(SheetPixels, SheetsOfALargePairShowTheirOwnPictures)
{
    const TallPair pair;
    const std::vector<SheetCellInfo>& cells = pair.cells;
    const std::vector<SheetPicture>& pictures = pair.pictures;
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells, options(1), &layout), SheetLayoutResult::Ok);
    ASSERT_EQ(layout.sheets.size(), 2u);
    std::vector<std::vector<unsigned char>> one_thread, threads;
    ASSERT_EQ(write_sheets_to_memory(layout, cells, pictures, test_palette(), false, 1, &one_thread),
              SheetWriteResult::Ok);
    ASSERT_EQ(write_sheets_to_memory(layout, cells, pictures, test_palette(), false, 4, &threads),
              SheetWriteResult::Ok);
    EXPECT_EQ(one_thread, threads);
    for (uint32_t s = 0; s < 2; ++s) {
        const std::vector<std::string> drawing = drawing_of(threads[s]);
        ASSERT_EQ(drawing.size(), 3u + 35 * 266);
        ASSERT_EQ(drawing[0].size(), 16u);
        // Each row's picture fills columns 4 to 11 of its area, 255 rows from the ring's top + 1.
        for (uint32_t r = 0; r < 35; ++r) {
            const uint32_t k = 35 * s + r;
            const std::string& first = drawing[3 + 266 * r + 1];
            const std::string& last = drawing[3 + 266 * r + 255];
            EXPECT_EQ(first, "...." + std::string(8, char('0' + k % 9 + 1)) + "....") << k;
            EXPECT_EQ(last, first) << k;
        }
    }
}

TEST(SheetWriterFailures, PicturesThatDoNotMatchTheirCellsAndOutputThatFails)
{
    const SmallPair pair;
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(pair.cells, options(3), &layout), SheetLayoutResult::Ok);
    UsedIndices used{};
    for (const SheetPicture& p : pair.pictures)
        if (p.index != nullptr)
            mark_drawn_indices(&used, p.index, p.alpha, size_t(p.width) * p.height);
    EXPECT_EQ(used, used_of({1, 2, 3, 4, 5, 6, 7, 9}));
    // Index 0 marks picture a's transparent pixels; picture b draws it.
    UsedIndices marked{};
    mark_drawn_indices(&marked, pair.a.picture.index.data(), nullptr, 15, 0);
    EXPECT_EQ(marked, used_of({1, 2, 3, 4, 5, 6}));
    mark_drawn_indices(&marked, pair.b.picture.index.data(), nullptr, 8);
    EXPECT_EQ(marked, used_of({0, 1, 2, 3, 4, 5, 6, 7, 9}));
    mark_drawn_indices(&marked, pair.a.picture.index.data(), nullptr, 15, 0);
    EXPECT_EQ(marked, used_of({0, 1, 2, 3, 4, 5, 6, 7, 9}));
    SheetColours colours;
    choose_sheet_colours(test_palette(), used, false, &colours);
    std::vector<unsigned char> png;
    SheetWriter writer;
    EXPECT_EQ(sheet_put(&writer, pair.pictures[0]), SheetWriteResult::BadCell);  // never begun
    EXPECT_EQ(sheet_begin(&writer, layout, pair.cells, 1, colours, pixfmt::append_png_bytes, &png),
              SheetWriteResult::BadCell);  // no sheet 1
    ASSERT_EQ(sheet_begin(&writer, layout, pair.cells, 0, colours, pixfmt::append_png_bytes, &png),
              SheetWriteResult::Ok);
    EXPECT_EQ(sheet_put(&writer, pair.pictures[1]), SheetWriteResult::BadCell);  // 4 x 2 for a 5 x 3 cell
    EXPECT_EQ(sheet_put(&writer, SheetPicture()), SheetWriteResult::BadCell);    // no picture for it
    for (const SheetPicture& p : pair.pictures)
        ASSERT_EQ(sheet_put(&writer, p), SheetWriteResult::Ok);
    EXPECT_TRUE(sheet_complete(writer));
    EXPECT_EQ(sheet_put(&writer, SheetPicture()), SheetWriteResult::BadCell);  // past the last
    EXPECT_EQ(drawing_of(png), kSmallSheet);

    // An output that fills after its header, and one that fills at once.
    for (size_t room : {size_t(100), size_t(0)}) {
        testing_support::RoomSink sink{room, {}};
        std::vector<void*> users = {&sink};
        SheetFailure failure;
        EXPECT_EQ(write_sheets(layout, pair.cells, pair.pictures, test_palette(), false, 1, testing_support::room_sink, users,
                               &failure),
                  SheetWriteResult::PngFailed);
        EXPECT_EQ(failure.sheet, 0u);
        EXPECT_EQ(failure.png_result, pixfmt::PngWriteResult::OutputFailed);
    }
}


// Pictures given by a test: the cells below `gated` wait until the gate
// opens, and then are given, or with `stop_at_gate` not (the pictures
// stopped coming).
struct GatedSource : SheetPictureSource {
    const std::vector<SheetPicture>* pictures = nullptr;
    uint32_t gated = 0;
    bool stop_at_gate = false;
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;

    const SheetPicture* picture(uint32_t cell) override
    {
        if (cell >= gated)
            return &(*pictures)[cell];
        std::unique_lock<std::mutex> held(lock);
        opened.wait(held, [&] { return open; });
        return stop_at_gate ? nullptr : &(*pictures)[cell];
    }
    void open_gate()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            open = true;
        }
        opened.notify_all();
    }
};

// A sheet's file in memory; the gate opens once it ends (IEND).
struct GateSink {
    std::vector<unsigned char> png;
    GatedSource* opens = nullptr;
};

int to_gate_sink(void* user, const unsigned char* bytes, size_t length)
{
    GateSink* sink = static_cast<GateSink*>(user);
    sink->png.insert(sink->png.end(), bytes, bytes + length);
    static const unsigned char kEnd[] = {'I', 'E', 'N', 'D'};
    if (sink->opens != nullptr && sink->png.size() >= 12 &&
        std::equal(kEnd, kEnd + 4, sink->png.end() - 8))
        sink->opens->open_gate();
    return 0;
}

TEST(SheetsAsPicturesCome, ALaterSheetWrittenWholeBeforeAnEarlierOneHasItsPictures)
{
    // Two sheets of 35 rows; sheet 0's pictures come only once sheet 1 is written.
    const TallPair pair;
    const std::vector<SheetCellInfo>& cells = pair.cells;
    const std::vector<SheetPicture>& pictures = pair.pictures;
    SheetLayout layout;
    ASSERT_EQ(plan_sheets(cells, options(1), &layout), SheetLayoutResult::Ok);
    ASSERT_EQ(layout.sheets.size(), 2u);
    const pixfmt::Rgb256 palette = test_palette();  // outlives the writing
    std::vector<std::vector<unsigned char>> held;
    ASSERT_EQ(write_sheets_to_memory(layout, cells, pictures, palette, false, 1, &held), SheetWriteResult::Ok);
    for (const bool stop : {false, true}) {
        GatedSource source;
        source.pictures = &pictures;
        source.gated = 35;
        source.stop_at_gate = stop;
        std::vector<GateSink> sinks(2);
        sinks[1].opens = &source;
        std::vector<void*> users = {&sinks[0], &sinks[1]};
        RunningSheets running;
        ASSERT_TRUE(start_sheets(&running, layout, cells, &source, palette, false, 2, to_gate_sink, users));
        SheetFailure failure;
        const SheetWriteResult result = finish_sheets(&running, &failure);
        EXPECT_EQ(sinks[1].png, held[1]) << stop;
        if (stop) {
            // The sheet whose pictures stopped is given up; the other is whole.
            EXPECT_EQ(result, SheetWriteResult::BadCell);
            EXPECT_EQ(failure.sheet, 0u);
        } else {
            EXPECT_EQ(result, SheetWriteResult::Ok);
            EXPECT_EQ(sinks[0].png, held[0]);
        }
    }
}

TEST(SheetsAsPicturesCome, ColoursFromEveryPictureThatCanChangeThem)
{
    // One sheet of two pictures; a red-green-blue sheet is known from the
    // first picture that leaves too few entries free, an indexed one only
    // from them all. Each file as the writer makes it with the colours of
    // all its pictures.
    std::vector<unsigned char> all(256), few(256, 3), most(256);
    for (size_t i = 0; i < 256; ++i) {
        all[i] = static_cast<unsigned char>(i);
        most[i] = static_cast<unsigned char>(i % 251);  // leaves 5 entries, the sheet's 5 colours
    }
    const std::vector<unsigned char> mask(256, 0);
    struct Case {
        const char* name;
        std::vector<const std::vector<unsigned char>*> drawn;
        int colour;
    };
    const std::vector<Case> cases = {
        {"the first draws every index", {&all, &few}, pixfmt::PNG_COLOUR_RGB},
        {"the last draws every index", {&few, &all}, pixfmt::PNG_COLOUR_RGB},
        {"together too many", {&most, &all}, pixfmt::PNG_COLOUR_RGB},
        {"room left", {&few, &most}, pixfmt::PNG_COLOUR_INDEXED},
    };
    for (const Case& c : cases) {
        std::vector<SheetCellInfo> cells = {cell(0, 16, 16), cell(1, 16, 16)};
        std::vector<SheetPicture> pictures;
        UsedIndices used{};
        for (const std::vector<unsigned char>* drawn : c.drawn) {
            pictures.push_back({16, 16, drawn->data(), mask.data()});
            mark_drawn_indices(&used, drawn->data(), mask.data(), 256);
        }
        SheetLayout layout;
        ASSERT_EQ(plan_sheets(cells, options(2), &layout), SheetLayoutResult::Ok);
        SheetColours colours;
        choose_sheet_colours(test_palette(), used, false, &colours);
        ASSERT_EQ(colours.colour, c.colour) << c.name;
        std::vector<unsigned char> whole;
        SheetWriter writer;
        ASSERT_EQ(sheet_begin(&writer, layout, cells, 0, colours, pixfmt::append_png_bytes, &whole),
                  SheetWriteResult::Ok);
        for (const SheetPicture& p : pictures)
            ASSERT_EQ(sheet_put(&writer, p), SheetWriteResult::Ok);
        std::vector<std::vector<unsigned char>> pngs;
        ASSERT_EQ(write_sheets_to_memory(layout, cells, pictures, test_palette(), false, 1, &pngs),
                  SheetWriteResult::Ok);
        ASSERT_EQ(pngs.size(), 1u);
        EXPECT_EQ(pngs[0], whole) << c.name;
    }
}

}  // namespace
