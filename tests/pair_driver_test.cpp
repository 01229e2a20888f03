// The 8bpp pair driver and its sinks: what each picture brings to a sink,
// what a sink can ask for, that nothing is printed with verbose 0 (read
// back through a pipe), and the failures of memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "testdata/builders.h"
#include "fuzz/reference_decoders.h"
#include "picpair8/decode8.h"
#include "picpair8/image_list_sink.h"
#include "picpair8/pair_driver.h"
#include "picpair8/pair_tool.h"
#include "tests/support/stdout_pipe.h"
#include "tests/support/tool_run.h"
#include "tools/pixdumpj/pixdumpj.h"

using pixfmt::Bytes;
using pixfmt::Rle8;
using testing_support::StdoutPipe;
using testing_support::TempDir;

namespace {

// Five pictures: clean, offset at the DAT length, zero width, colour leak, truncated.
struct Pair {
    // Entries stand in the order the driver numbers them, so entries[k] describes picture k in the
    // tests below.
    std::vector<pixfmt::IndexEntry> entries;
    Bytes dat;
};
// A '.' in a row is a transparent pixel and a digit is a drawn index. The pixel file starts with a
// word, 4 here, so the first picture appended begins at offset 2.
Pair mixed_pair()
{
    pixfmt::PixelFile dat(4);
    const uint32_t clean = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"12.", ".34"})));
    // The run 0x03 announces three colours but the entry gives this picture a width of 2, so the
    // run passes the edge.
    const uint32_t leak = dat.append(Rle8().raw({0x03, 7, 8}).end_row());
    // The run announces four colours and the file ends after two. This must stay the last append,
    // since anything behind it would supply the missing bytes.
    const uint32_t cut = dat.append(Bytes{0x04, 5, 6});
    // dat.length() is read after all three appends, so it is the offset just past the last byte.
    // The zero-width entry shares the clean picture's offset, so its size alone makes it skipped.
    return {{{clean, 3, 2}, {dat.length(), 1, 1}, {clean, 0, 5}, {leak, 2, 1}, {cut, 4, 1}}, dat.bytes()};
}

// One call of take, with the pixels copied out so that they can be compared after the run.
// had_image keeps a null picture apart from one that came with neither indices nor mask, as both
// leave the vectors empty.
struct Seen {
    PAIR_ENTRY entry;
    bool had_image = false;
    Bytes data, alpha;
};

// Records every picture; asks `parts` of each and passes by those in `passed`.
struct Recorder : PICTURE_SINK {
    int parts = PICTURE_DECODE | PICTURE_INDICES | PICTURE_MASK;
    std::set<uint32_t> passed;
    std::vector<Seen> seen;
    // Returning 0 tells the driver to leave the picture out, and take is then not called for it.
    int want(const PAIR_ENTRY& e) override { return passed.count(e.number) ? 0 : parts; }
    void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
    {
        Seen s{e, p != nullptr, {}, {}};
        if (p != nullptr) {
            // Widening before the multiplication keeps the product from wrapping at 32 bits.
            const size_t area = size_t(p->width) * p->height;
            EXPECT_EQ(p->background, 0);
            // A part that was not asked for arrives as null and leaves its vector empty, which the
            // tests below rely on.
            if (p->indices != nullptr)
                s.data.assign(p->indices, p->indices + area);
            if (p->mask != nullptr)
                s.alpha.assign(p->mask, p->mask + area);
        }
        seen.push_back(s);
    }
};

struct Files {
    TempDir dir;
    explicit Files(const std::map<std::string, Bytes>& files) { dir.write(files); }
    // The path comes back as a temporary string, so f("a.dat").c_str() holds until the end of the
    // full expression: enough for the call it is passed to, but not to be stored.
    std::string operator()(const std::string& name) const { return dir.file(name); }
};

// Compares number, status, bytes used and pixels. Offset, size and had_image are left out of the
// comparison.
bool same_pictures(const std::vector<Seen>& a, const std::vector<Seen>& b)
{
    // Equal lengths come first, as the loop indexes b by a's size.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].entry.number != b[i].entry.number || a[i].entry.status != b[i].entry.status ||
            a[i].entry.bytes != b[i].entry.bytes || a[i].data != b[i].data || a[i].alpha != b[i].alpha)
            return false;
    return true;
}

}  // namespace

TEST(PairDriver, HandsEachPictureToTheSink)
{
    const Pair m = mixed_pair();
    const Files f({{"a.tab", pixfmt::tab_file(m.entries)}, {"a.dat", m.dat}});
    // A bad offset, then a width of 0: both skipped.
    const entry::Status statuses[] = {entry::Status::Ok, entry::Status::Skipped, entry::Status::Skipped,
                                      entry::Status::Leak, entry::Status::Truncated};

    Recorder all;
    PAIR_SUMMARY summary;
    ASSERT_EQ(run_pair_driver(kDatPair, f("a.dat").c_str(), f("a.tab").c_str(), 0, all, &summary), 0);
    ASSERT_EQ(all.seen.size(), 5u);
    // The count starts with the two bytes of the leading word, which belong to no picture.
    uint32_t consumed = 2;
    for (uint32_t k = 0; k < 5; ++k) {
        const Seen& s = all.seen[k];
        const pixfmt::IndexEntry& e = m.entries[k];
        EXPECT_EQ(s.entry.number, k);
        EXPECT_EQ(s.entry.offset, e.offset);
        EXPECT_EQ(s.entry.width, int32_t(e.width));
        EXPECT_EQ(s.entry.height, int32_t(e.height));
        EXPECT_EQ(s.entry.status, statuses[k]) << k;
        // Pictures 1 and 2 are the skipped ones. Pictures 3 and 4 end in an error but still bring
        // the pixels decoded up to it.
        const bool decoded = k == 0 || k >= 3;
        EXPECT_EQ(s.had_image, decoded) << k;
        if (decoded) {
            const fuzzsup::Reference8 ref = fuzzsup::reference_decode8(m.dat, e.offset, e.width, e.height);
            EXPECT_EQ(s.entry.bytes, ref.consumed) << k;
            // The status is checked twice: against the table written out above, and here against
            // the reference decoder's own result.
            EXPECT_EQ(s.entry.status, entry_status_of_decode(ref.result)) << k;
            EXPECT_EQ(s.data, ref.data) << k;
            EXPECT_EQ(s.alpha, ref.alpha) << k;
            consumed += ref.consumed;
        } else {
            EXPECT_EQ(s.entry.bytes, 0u) << k;
        }
    }
    EXPECT_EQ(summary.count, 5u);
    EXPECT_EQ(summary.skipnum, 2u);
    EXPECT_EQ(summary.errnum, 2u);
    EXPECT_EQ(summary.readcount, consumed);
    // 21 is more than the file's 18 bytes because each picture counts what its decoder read, even
    // where two pictures read the same bytes.
    EXPECT_EQ(summary.readcount, 21u) << "as pixdump8 reports it";

    // Only measured, or indices alone: the same statuses and sizes.
    for (int parts : {int(PICTURE_DECODE), PICTURE_DECODE | PICTURE_INDICES}) {
        Recorder some;
        some.parts = parts;
        PAIR_SUMMARY again;
        ASSERT_EQ(run_pair_driver(kDatPair, f("a.dat").c_str(), f("a.tab").c_str(), 0, some, &again), 0);
        ASSERT_EQ(some.seen.size(), 5u);
        EXPECT_EQ(again.readcount, summary.readcount);
        for (uint32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(some.seen[k].entry.status, statuses[k]);
            EXPECT_EQ(some.seen[k].entry.bytes, all.seen[k].entry.bytes);
            // With PICTURE_DECODE alone the sink gets a null picture, while the entry still
            // carries its status and byte count.
            EXPECT_EQ(some.seen[k].had_image, parts != PICTURE_DECODE && all.seen[k].had_image);
            EXPECT_EQ(some.seen[k].data, parts == PICTURE_DECODE ? Bytes{} : all.seen[k].data);
            EXPECT_TRUE(some.seen[k].alpha.empty());
        }
    }

    // Pictures passed by are neither decoded, counted nor handed on.
    Recorder subset;
    // This leaves picture 2, which is skipped, and picture 4, which is truncated, so skipnum and
    // errnum both fall from 2 to 1. The count stays 5, as it tells the pair's entries and not
    // those wanted.
    subset.passed = {0, 1, 3};
    PAIR_SUMMARY part;
    ASSERT_EQ(run_pair_driver(kDatPair, f("a.dat").c_str(), f("a.tab").c_str(), 0, subset, &part), 0);
    ASSERT_EQ(subset.seen.size(), 2u);
    EXPECT_EQ(subset.seen[0].entry.number, 2u);
    EXPECT_EQ(subset.seen[1].entry.number, 4u);
    EXPECT_EQ(part.count, 5u);
    EXPECT_EQ(part.skipnum, 1u);
    EXPECT_EQ(part.errnum, 1u);
    EXPECT_EQ(part.readcount, 2 + all.seen[4].entry.bytes);
}

// Asked for the mask only where the indices cannot tell it, each picture
// says whether it has transparent pixels and draws index 0, and brings the
// step-by-step decoder's mask exactly when it draws 0: in the driver's
// buffer and in a raster of bottom-up padded rows alike, and whatever the
// run before it left in the buffers.
TEST(PairDriver, AmbiguousMaskOnlyWhereTheIndicesCannotTell)
{
    using pixfmt::picture_from_rows;
    // The first four cases combine transparent or not with 0 drawn or not. The next three put
    // transparency at the last pixel, at the first and everywhere, and the final three are
    // malformed runs. The cut-short one must stay last, so that the file ends inside it.
    const struct {
        const char* what;
        Bytes encoded;
        uint32_t width, height;
    } cases[] = {
        {"transparent, 0 not drawn", pixfmt::encode_8bpp(picture_from_rows({"12.", ".34"})), 3, 2},
        {"0 drawn beside transparent", pixfmt::encode_8bpp(picture_from_rows({"01.", ".30"})), 3, 2},
        {"0 drawn, nothing transparent", pixfmt::encode_8bpp(picture_from_rows({"01", "23"})), 2, 2},
        {"nothing transparent, 0 not drawn", pixfmt::encode_8bpp(picture_from_rows({"12", "34"})), 2, 2},
        {"the last pixel alone transparent", pixfmt::encode_8bpp(picture_from_rows({"012", "34."})), 3, 2},
        {"the first pixel alone transparent", pixfmt::encode_8bpp(picture_from_rows({".02", "345"})), 3, 2},
        {"every pixel transparent", pixfmt::encode_8bpp(picture_from_rows({"..", ".."})), 2, 2},
        {"a leak drawing 0 to the edge", Rle8().raw({0x03, 0, 8, 9}).end_row(), 2, 1},
        {"a leak into the next row", Rle8().skip(3).raw({0x02, 0, 5}).end_row(), 2, 2},
        {"cut short by the file's end, 0 drawn", Bytes{0x04, 0, 6}, 4, 1},
    };
    pixfmt::PixelFile dat(uint16_t(std::size(cases)));
    std::vector<pixfmt::IndexEntry> entries;
    for (const auto& c : cases)
        entries.push_back({dat.append(c.encoded), c.width, c.height});
    const Files f({{"a.tab", pixfmt::tab_file(entries)}, {"a.dat", dat.bytes()}});

    struct Flags : PICTURE_SINK {
        bool rastered = false;
        // Memory lent to the driver for one picture at a time. indices_raster sizes it and take
        // reads it back before the next picture's assign can replace it.
        Bytes image;
        std::vector<Seen> seen;
        std::vector<std::pair<bool, bool>> flags;  // transparent, background drawn
        int want(const PAIR_ENTRY&) override { return PICTURE_DECODE | PICTURE_INDICES | PICTURE_AMBIGUOUS_MASK; }
        // Offers the driver the sink's own memory to decode into. Returning false declines, and
        // the picture then comes through p->indices instead.
        bool indices_raster(const PAIR_ENTRY&, uint32_t width, uint32_t height, PICTURE_RASTER* raster) override
        {
            if (!rastered)
                return false;
            // Rows are padded to a multiple of 4. For 3 x 2 pixels row is 4 and the image 8 bytes:
            // the top row starts at byte 4, the step to the next row is -4, and 1 byte of padding
            // follows each row.
            const size_t row = (size_t(width) + 3) / 4 * 4;
            // The fill makes a pixel the driver fails to write show up as 0xCD, where a zeroed
            // buffer would let it pass as index 0.
            image.assign(row * height, 0xCD);
            *raster = PICTURE_RASTER{image.data() + row * (height - 1), -ptrdiff_t(row), uint32_t(row - width)};
            return true;
        }
        void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
        {
            // A fatal failure here returns from take only. The picture is then not recorded, and
            // the test's check of seen.size() stops the run.
            ASSERT_NE(p, nullptr);
            Seen s{e, true, {}, {}};
            // This must give the same row length as indices_raster, or the rows are read from the
            // wrong places.
            const size_t row = (size_t(p->width) + 3) / 4 * 4;
            for (uint32_t r = 0; r < p->height; ++r) {
                // Rows are gathered from the top down without padding, so both layouts compare
                // directly with the reference. In a raster of two rows, r = 0 reads the second row
                // in memory.
                const unsigned char* at =
                    p->in_raster ? image.data() + row * (p->height - 1 - r) : p->indices + size_t(r) * p->width;
                s.data.insert(s.data.end(), at, at + p->width);
            }
            // The mask has no padding in either layout, so it is copied as one block of width x
            // height.
            if (p->mask != nullptr)
                s.alpha.assign(p->mask, p->mask + size_t(p->width) * p->height);
            seen.push_back(s);
            flags.emplace_back(p->transparent, p->background_drawn);
        }
    };
    for (const bool rastered : {false, true}) {
        Flags sink;
        sink.rastered = rastered;
        PAIR_SUMMARY summary;
        ASSERT_EQ(run_pair_driver(kDatPair, f("a.dat").c_str(), f("a.tab").c_str(), 0, sink, &summary), 0);
        ASSERT_EQ(sink.seen.size(), std::size(cases));
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(std::string(cases[k].what) + (rastered ? ", rastered" : ""));
            const fuzzsup::Reference8 ref = fuzzsup::reference_decode8(dat.bytes(), entries[k].offset,
                                                                       cases[k].width, cases[k].height);
            bool transparent = false, zero_drawn = false;
            for (size_t i = 0; i < ref.alpha.size(); ++i) {
                transparent = transparent || ref.alpha[i] == 255;
                // An index of 0 counts as drawn only where alpha is 0, because transparent pixels
                // hold the background index 0 as well.
                zero_drawn = zero_drawn || (ref.alpha[i] == 0 && ref.data[i] == 0);
            }
            EXPECT_EQ(sink.seen[k].entry.status, entry_status_of_decode(ref.result));
            EXPECT_EQ(sink.seen[k].entry.bytes, ref.consumed);
            EXPECT_EQ(sink.seen[k].data, ref.data);
            EXPECT_EQ(sink.flags[k], std::make_pair(transparent, zero_drawn));
            // When 0 is never drawn, each index 0 is a transparent pixel and no mask is needed.
            // When it is drawn the mask must come, even if nothing is transparent.
            EXPECT_EQ(sink.seen[k].alpha, zero_drawn ? ref.alpha : Bytes{});
        }
    }
}

// With verbose 0 nothing reaches standard output, whatever the outcome, and
// every result is what the reporting run gives.
TEST(PairDriver, PrintsNothingWithVerboseZero)
{
    const Pair m = mixed_pair();
    struct Case {
        const char* what;
        std::map<std::string, Bytes> files;
        int result;
    };
    const Case cases[] = {
        {"a mixed DAT pair", {{"a.tab", pixfmt::tab_file(m.entries)}, {"a.dat", m.dat}}, 0},
        {"a mixed JTY pair", {{"a.tab", pixfmt::jty_tab_file(m.entries)}, {"a.jty", m.dat}}, 0},
        {"no TAB", {{"a.dat", m.dat}, {"a.jty", m.dat}}, 11},
        {"a TAB of 5 bytes", {{"a.tab", Bytes(5, 0)}, {"a.dat", m.dat}}, 19},
        {"no pixel file", {{"a.tab", pixfmt::tab_file(m.entries)}}, 21},
    };
    for (const Case& c : cases) {
        const Files f(c.files);
        // Each case is read in both formats, so a pair written for one also serves as a failing
        // input for the other, whose pixel file is absent.
        for (const PAIR_FORMAT* format : {&kDatPair, &kJtyPair}) {
            const std::string pix = f(std::string("a") + format->pixel_ext);
            const std::string tab = f("a.tab");
            std::string printed[2];
            Recorder sinks[2];
            PAIR_SUMMARY summaries[2];
            int results[2];
            IMAGELIST lists[2];
            int list_results[2];
            // verbose doubles as the index into the arrays: 0 is the silent run, 1 the reporting
            // run.
            for (int verbose : {0, 1}) {
                // One pipe takes the output of both calls below, and it is finished before any
                // expectation of this loop, so that a failure message cannot mix with the text
                // compared.
                StdoutPipe out;
                results[verbose] = run_pair_driver(*format, pix.c_str(), tab.c_str(), verbose, sinks[verbose],
                                                   &summaries[verbose]);
                list_results[verbose] =
                    format == &kDatPair ? create_images_dattab_idx(&lists[verbose], pix.c_str(), tab.c_str(), verbose)
                                        : create_images_jtytab_idx(&lists[verbose], pix.c_str(), tab.c_str(), verbose);
                printed[verbose] = out.finish();
            }
            const std::string what = std::string(c.what) + " read as " + format->pixel_stage.file_kind;
            EXPECT_EQ(printed[0], "") << what;
            // The reporting run must print something; otherwise a pipe that captured nothing would
            // make the silent run pass.
            EXPECT_NE(printed[1], "") << what;
            EXPECT_EQ(results[0], results[1]) << what;
            EXPECT_EQ(list_results[0], results[0]) << what;
            EXPECT_TRUE(same_pictures(sinks[0].seen, sinks[1].seen)) << what;
            EXPECT_EQ(summaries[0].readcount, summaries[1].readcount) << what;
            EXPECT_EQ(lists[0].count, lists[1].count) << what;
        }
    }
    // The reporting run's stage lines and statistics, through the same pipe.
    const Files f({{"a.tab", pixfmt::tab_file(m.entries)}, {"a.dat", m.dat}});
    Recorder sink;
    PAIR_SUMMARY summary;
    StdoutPipe out;
    run_pair_driver(kDatPair, f("a.dat").c_str(), f("a.tab").c_str(), 1, sink, &summary);
    const std::string printed = out.finish();
    const std::string first = "Reading TAB file ...Done.\nReading DAT file ...Done.\n";
    // The 3 overlapping bytes are the 21 read less the 18 in the file.
    const std::string last = "Processed 21 of 18 bytes of DAT file.\nBytes overlapping: 3\n";
    EXPECT_EQ(printed.substr(0, first.size()), first);
    // Without this check a shorter output would wrap the unsigned subtraction below, and substr
    // would throw.
    ASSERT_GE(printed.size(), last.size());
    EXPECT_EQ(printed.substr(printed.size() - last.size()), last);
}

// A picture whose buffers cannot be had is reported on its line and counted,
// keeps its size without buffers, and the pictures after it are decoded.
TEST(PairDriver, PictureWithoutMemory)
{
    pixfmt::PixelFile dat(3);
    const uint32_t a = dat.append(pixfmt::encode_8bpp(pixfmt::picture_from_rows({"12", "3."})));
    // The pair is built in memory and handed straight to the reader, so no files are needed and
    // the impossible size reaches it directly.
    DATFILE datf;
    datf.data.assign(dat.bytes().begin(), dat.bytes().end());
    datf.filelength = dat.length();
    TABFILE tabf;
    // All three entries share one offset, so only the size sets the middle one apart. Its pixel
    // count alone is 18446744065119617025; the message expected below names the largest 64-bit
    // number, 2^64 - 1.
    tabf.items = {{a, 2, 2}, {a, 0xFFFFFFFFu, 0xFFFFFFFFu}, {a, 2, 2}};
    tabf.count = 3;
    // Four entries of 6 bytes: the leading one and the three pictures.
    tabf.filelength = 24;
    IMAGELIST images;
    // The caller counts the leading word beforehand, and the reader adds each picture's bytes to
    // it.
    uint32_t readcount = 2;
    StdoutPipe out;
    const int errors = read_dattab_images(&images, &readcount, &tabf, &datf, 1);
    EXPECT_EQ(out.finish(),
              "\rPreparing picture     0 from 000002, 2x2..."
              "\rPreparing picture     1 from 000002, 4294967295x4294967295..."
              " Error - cannot allocate 18446744073709551615 bytes of memory.\n"
              "\rPreparing picture     2 from 000002, 2x2..."
              "\rImages decoded, 0 skipped, 1 errors.\n");
    EXPECT_EQ(errors, 1);
    // Two decodes of the same bytes are counted, and the picture without memory adds nothing.
    EXPECT_EQ(readcount, 2 + 2 * (dat.length() - a));
    // The failed picture keeps its place, so an item's index still matches its number in the TAB.
    ASSERT_EQ(images.count, 3u);
    EXPECT_EQ(images.items[1].width, 0xFFFFFFFFu);
    EXPECT_TRUE(images.items[1].data.empty() && images.items[1].alpha.empty());
    EXPECT_EQ(images.items[2].data, images.items[0].data);
    // Two empty buffers would also be equal, so the size shows that the 2 x 2 pixels are really
    // there.
    EXPECT_EQ(images.items[2].data.size(), 4u);
}

// The programs' sink writes each picture at once; a picture without memory
// writes nothing, the others are written, and the run ends in failure.
TEST(PairDriver, WriterSinkWritesWhatItCanAndFailsForTheRest)
{
    const Bytes pal = pixfmt::sample_palette();
    TempDir dir;
    // The sink writes into the current directory, so the test moves into its own and remembers the
    // way back. Between the two chdir calls only EXPECT is used: an ASSERT would return early and
    // leave later tests in the wrong directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    BMP_WRITER_SINK sink(pal.data());
    const unsigned char indices[] = {1, 2, 3};
    // No mask is set, so the sink is given the indices alone.
    ENTRY_PICTURE picture;
    picture.width = 3;
    picture.height = 1;
    picture.indices = indices;
    PAIR_ENTRY entry;
    entry.number = 4;
    sink.take(entry, &picture);
    PAIR_ENTRY starved;
    starved.number = 5;
    // A picture without memory reaches a sink as this status together with a null picture.
    starved.status = entry::Status::NoMemory;
    sink.take(starved, nullptr);
    entry.number = 6;
    sink.take(entry, &picture);
    // Opened only after the pictures were taken, so the text compared is what finish_writing
    // prints. It is the same "completed." although the exit code is 1.
    StdoutPipe out;
    const int exit_code = finish_writing(sink);
    EXPECT_EQ(out.finish(), "completed.\n");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(exit_code, 1);
    // The names carry the entry's number in four digits. The gap at 5 shows that the failed
    // picture left no file, and 6 that the sink went on after it.
    EXPECT_EQ(dir.files(), (std::set<std::string>{"pic0004.bmp", "pic0006.bmp"}));
}
