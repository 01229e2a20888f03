// The table of pair kinds, row by row: a picture encoded by a kind's
// encoder, in a pair written by its TAB writer, is recognised, opened,
// walked and decoded back by what the same row names, and the names and
// extensions a user types find the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picpair8/pair_write.h"
#include "tests/support/tool_run.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/pair/pair_kinds.h"

namespace {

using pixdump::PairKind;
using pixdump::PairKindRecord;

struct Kept : EntrySink {
    std::vector<PAIR_ENTRY> entries;
    std::vector<unsigned char> indices, mask;
    bool wants_pixels(uint32_t) override { return true; }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        entries.push_back(entry);
        if (picture != nullptr) {
            const size_t pixels = size_t(picture->width) * picture->height;
            indices.assign(picture->indices, picture->indices + pixels);
            mask.assign(picture->mask, picture->mask + pixels);
        }
    }
};

// 8 x 2 pixels of indices 1 to 15, one of them transparent.
pixfmt::Picture sample_picture()
{
    pixfmt::Picture picture(8, 2);
    for (uint32_t k = 0; k < 16; ++k)
        if (k != 5)
            picture.set(k % 8, k / 8, static_cast<unsigned char>(k % 15 + 1));
    return picture;
}

}  // namespace

TEST(PairKinds, EachRowReadsBackWhatItWrites)
{
    for (const PairKindRecord& kind : pixdump::pair_kinds()) {
        SCOPED_TRACE(kind.name);
        const pixfmt::Picture picture = sample_picture();
        pixfmt::Bytes encoded;
        ASSERT_EQ(kind.encode(picture, &encoded), pixfmt::EncodeResult::Ok);
        pixfmt::PixelFile pixels(kind.word_counts_pictures ? 2 : 0);
        const uint32_t offset = pixels.append(encoded);
        const pixfmt::Bytes tab = kind.tab_file({{offset, 8, 2}}, {});
        ASSERT_EQ(tab.size(), (kind.tab_leading_entries + 1) * kind.tab_entry_size);

        testing_support::TempDir dir;
        dir.write("pair.tab", tab);
        dir.write(std::string("pair") + kind.pixel_extension, pixels.bytes());
        // The kind found from the files, as a user who names no --kind has it.
        pixdump::PairFiles files;
        ASSERT_EQ(find_pair(dir.file("pair"), PairKind::Unknown, &files), pixdump::FindResult::Found);
        pixdump::OpenedPair pair;
        ASSERT_EQ(open_pair(files, &pair), 0);
        EXPECT_EQ(pair.kind, kind.kind);
        ASSERT_EQ(pair.count, 1u);
        EXPECT_EQ(kind.entry_offset(pair, 0), offset);
        EXPECT_EQ(kind.pixel_bytes(pair).size(), pixels.bytes().size());
        pixdump::TabEntry entry;
        ASSERT_TRUE(pixdump::tab_entry(pair, 0, &entry));
        EXPECT_EQ(entry.offset, offset);
        EXPECT_EQ(entry.width, 8u);
        EXPECT_EQ(entry.height, 2u);
        EXPECT_FALSE(pixdump::tab_entry(pair, 1, &entry));
        EXPECT_FALSE(kind.tab_entry(tab.data(), tab.size() - 1, 0, &entry));

        Kept kept;
        EXPECT_EQ(run_pair_entries(&pair, kept), pixdump::EntriesResult::Done);
        ASSERT_GE(kept.entries.size(), 1u);
        EXPECT_EQ(kept.entries[0].status, entry::Status::Ok);
        ASSERT_EQ(kept.indices.size(), picture.index.size());
        IMAGEITEM image;
        const unsigned char* decoded = kind.decode_indices(&pair, 0, 8, 2, &image);
        ASSERT_NE(decoded, nullptr);
        for (size_t i = 0; i < picture.index.size(); ++i) {
            EXPECT_EQ(kept.mask[i] == 0, picture.opaque[i] != 0) << "pixel " << i;
            if (picture.opaque[i] != 0) {
                EXPECT_EQ(kept.indices[i], picture.index[i]) << "pixel " << i;
                EXPECT_EQ(decoded[i], picture.index[i]) << "pixel " << i;
            }
            EXPECT_EQ(image.alpha[i] == 0, picture.opaque[i] != 0) << "pixel " << i;
            if (picture.opaque[i] == 0) {
                EXPECT_EQ(kept.indices[i], kind.transparent) << "pixel " << i;
            }
        }
    }
}

// Every kind's walk, asked for the mask only where the indices cannot tell
// it (as extract asks for BMP files), says of each picture whether it has
// transparent pixels and draws the background index, and gives the mask
// exactly when it draws that index, with no transparent pixel too: the
// mask a walk asked for every mask gives, with the same indices. A 4bpp
// picture never draws its background 255.
TEST(PairKinds, EachKindGivesTheMaskOnlyWhereTheIndicesCannotTellIt)
{
    struct All : EntrySink {
        int mask = PICTURE_MASK;
        struct Picture {
            int background = -1;
            bool transparent = false, background_drawn = false;
            std::vector<unsigned char> indices, mask;
        };
        std::vector<Picture> pictures;
        bool wants_pixels(uint32_t) override { return true; }
        int mask_wanted() override { return mask; }
        void take(const PAIR_ENTRY&, const ENTRY_PICTURE* picture) override
        {
            if (picture == nullptr)
                return;
            const size_t pixels = size_t(picture->width) * picture->height;
            Picture p{picture->background, picture->transparent, picture->background_drawn,
                      {picture->indices, picture->indices + pixels}, {}};
            if (picture->mask != nullptr)
                p.mask.assign(picture->mask, picture->mask + pixels);
            pictures.push_back(p);
        }
    };
    using pixfmt::picture_from_rows;
    const pixfmt::Picture pictures[] = {
        picture_from_rows({"01234567", "89abcdef"}),  // 0 drawn, nothing transparent
        picture_from_rows({"1234567.", ".9abcdef"}),  // transparent, 0 not drawn
        picture_from_rows({"0123456.", "89abcdef"}),  // 0 drawn beside transparent
        picture_from_rows({"01234567", "89abcde."}),  // the last pixel alone transparent
        picture_from_rows({"12345678", "9abcdef1"}),  // neither
    };
    for (const PairKindRecord& kind : pixdump::pair_kinds()) {
        SCOPED_TRACE(kind.name);
        pixfmt::PixelFile pixels(kind.word_counts_pictures ? uint16_t(std::size(pictures) + 1) : 0);
        std::vector<pixfmt::IndexEntry> entries;
        for (const pixfmt::Picture& picture : pictures) {
            pixfmt::Bytes encoded;
            ASSERT_EQ(kind.encode(picture, &encoded), pixfmt::EncodeResult::Ok);
            entries.push_back({pixels.append(encoded), picture.width, picture.height});
        }
        testing_support::TempDir dir;
        dir.write("pair.tab", kind.tab_file(entries, {}));
        dir.write(std::string("pair") + kind.pixel_extension, pixels.bytes());
        pixdump::PairFiles files;
        ASSERT_EQ(find_pair(dir.file("pair"), kind.kind, &files), pixdump::FindResult::Found);
        All every, ambiguous;
        ambiguous.mask = PICTURE_AMBIGUOUS_MASK;
        for (All* run : {&every, &ambiguous}) {
            pixdump::OpenedPair pair;
            ASSERT_EQ(open_pair(files, &pair), 0);
            EXPECT_EQ(run_pair_entries(&pair, *run), pixdump::EntriesResult::Done);
            ASSERT_EQ(run->pictures.size(), std::size(pictures));
        }
        size_t masks = 0;
        for (size_t k = 0; k < std::size(pictures); ++k) {
            SCOPED_TRACE("picture " + std::to_string(k));
            const All::Picture& full = every.pictures[k];
            const All::Picture& asked = ambiguous.pictures[k];
            bool transparent = false, background_drawn = false;
            for (size_t i = 0; i < full.mask.size(); ++i) {
                transparent = transparent || full.mask[i] == 255;
                background_drawn = background_drawn || (full.mask[i] == 0 && full.indices[i] == full.background);
            }
            EXPECT_EQ(asked.indices, full.indices);
            EXPECT_EQ(asked.transparent, transparent);
            EXPECT_EQ(asked.background_drawn, background_drawn);
            EXPECT_EQ(asked.mask, background_drawn ? full.mask : std::vector<unsigned char>{});
            masks += !asked.mask.empty();
        }
        EXPECT_EQ(masks, kind.transparent == 0 ? 3u : 0u);
    }
}

TEST(PairKinds, NamesAndExtensionsFindTheirRow)
{
    for (const PairKindRecord& kind : pixdump::pair_kinds()) {
        EXPECT_EQ(pixdump::pair_kind_from_name(kind.name), kind.kind);
        EXPECT_EQ(&pixdump::pair_kind(kind.kind), &kind);
        // An extension that names one kind alone tells it; one shared waits for the bytes.
        const PairKind named = pixdump::kind_of_extension(kind.pixel_extension);
        EXPECT_EQ(named, kind.recognises == nullptr ? kind.kind : PairKind::Unknown) << kind.name;
    }
    EXPECT_EQ(pixdump::pair_kind_from_name("8BPP"), PairKind::Unknown);
    EXPECT_EQ(pixdump::pair_kind_names(), "8bpp, jty or 4bpp");
    EXPECT_EQ(pixdump::pixel_file_names(), "DAT or JTY");
    const unsigned char zero[] = {0, 0}, one[] = {1, 0};
    EXPECT_EQ(pixdump::recognise_pixel_bytes(zero, 2), PairKind::Dat4);
    EXPECT_EQ(pixdump::recognise_pixel_bytes(one, 2), PairKind::Dat8);
    EXPECT_EQ(pixdump::recognise_pixel_bytes(zero, 1), PairKind::Dat8);  // a missing byte is no 0
    // A file's name and first bytes, as the game-folder finder tells them:
    // its extension in any letter case; the bytes where it names no kind alone.
    const struct {
        const char* name;
        const unsigned char* head;
        PairKind kind;
        bool needs_bytes;
    } files[] = {
        {"GAME/FONT.JTY", zero, PairKind::Jty, false}, {"font.Jty", one, PairKind::Jty, false},
        {"TILES.DAT", zero, PairKind::Dat4, true},     {"data/spr8.Dat", one, PairKind::Dat8, true},
        {"notes.txt", zero, PairKind::Dat4, true},
    };
    for (const auto& f : files) {
        EXPECT_EQ(pixdump::kind_of_pixel_file(f.name, f.head, 2), f.kind) << f.name;
        EXPECT_EQ(pixdump::kind_needs_bytes(f.name), f.needs_bytes) << f.name;
    }
}

// What a pair holds beside its pictures is read by its kind's record: the
// leading entry, the bytes its readers leave at the TAB's end (the 4bpp
// walk's: after the offset of the entry it ends on), the pixel file's word.
TEST(PairKinds, ExtrasAreWhatTheKindsReadersLeave)
{
    // Entries of 8 x 2 pictures at offset 2 of a DAT or JTY file of 12 bytes.
    const auto entry = [](int32_t offset, size_t size) {
        const uint32_t u = uint32_t(offset);
        pixfmt::Bytes bytes = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24), 8, 2};
        bytes.resize(size, 0x5a);
        return bytes;
    };
    const auto tab = [](std::vector<pixfmt::Bytes> entries) {
        pixfmt::Bytes bytes;
        for (const pixfmt::Bytes& e : entries)
            bytes.insert(bytes.end(), e.begin(), e.end());
        return bytes;
    };
    const pixfmt::Bytes lead = {1, 2, 3, 4, 5, 6}, zeros(6, 0), one_entry = entry(2, 6);
    const pixfmt::Bytes part3(one_entry.begin(), one_entry.begin() + 3);
    const pixfmt::Bytes part4(one_entry.begin(), one_entry.begin() + 4);
    const pixfmt::Bytes part5(one_entry.begin(), one_entry.begin() + 5);
    const struct {
        const char* what;
        PairKind kind;
        pixfmt::Bytes tab;
        unsigned char word;  // the pixel file's first byte
        pixfmt::Bytes leading, tail;
        bool tail_after_end;
        int32_t extras_word;
    } cases[] = {
        {"8bpp, whole entries", PairKind::Dat8, tab({lead, one_entry}), 2, lead, {}, false, -1},
        {"8bpp, an incomplete entry", PairKind::Dat8, tab({zeros, one_entry, part5}), 2, {}, part5, false, -1},
        {"8bpp, a word not the count + 1", PairKind::Dat8, tab({zeros, one_entry}), 7, {}, {}, false, 7},
        {"JTY, an incomplete entry", PairKind::Jty, tab({entry(2, 16), part5}), 2, {}, part5, false, -1},
        {"4bpp, whole entries", PairKind::Dat4, tab({lead, one_entry, one_entry}), 0, lead, {}, false, -1},
        {"4bpp, an offset read short", PairKind::Dat4, tab({zeros, one_entry, part3}), 0, {}, part3, false, -1},
        {"4bpp, the TAB ends after an offset", PairKind::Dat4, tab({zeros, one_entry, part4}), 0, {}, {}, false, -1},
        {"4bpp, the TAB ends after a width", PairKind::Dat4, tab({zeros, one_entry, part5}), 0, {}, {8}, true, -1},
        {"4bpp, a negative offset",
         PairKind::Dat4,
         tab({zeros, entry(-2, 6), one_entry}),
         0,
         {},
         tab({{8, 2}, one_entry}),
         true,
         -1},
        {"4bpp, the last offset past the DAT",
         PairKind::Dat4,
         tab({zeros, one_entry, entry(12, 6)}),
         0,
         {},
         {8, 2},
         true,
         -1},
        {"4bpp, a word not 0", PairKind::Dat4, tab({zeros, one_entry}), 3, {}, {}, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PairKindRecord& kind = pixdump::pair_kind(c.kind);
        testing_support::TempDir dir;
        pixfmt::Bytes pixels(12, 0);
        pixels[0] = c.word;
        dir.write("pair.tab", c.tab);
        dir.write(std::string("pair") + kind.pixel_extension, pixels);
        pixdump::PairFiles files;
        ASSERT_EQ(find_pair(dir.file("pair"), c.kind, &files), pixdump::FindResult::Found);
        pixdump::OpenedPair pair;
        ASSERT_EQ(open_pair(files, &pair), 0);
        const pixdump::PairExtras extras = pixdump::pair_extras(pair);
        EXPECT_EQ(extras.leading, c.leading);
        EXPECT_EQ(extras.tail, c.tail);
        EXPECT_EQ(extras.tail_after_end, c.tail_after_end);
        EXPECT_EQ(extras.word, c.extras_word);
        // The last whole entry reads; none past it.
        pixdump::TabEntry last;
        ASSERT_GE(pair.count, 1u);
        EXPECT_TRUE(pixdump::tab_entry(pair, pair.count - 1, &last));
        EXPECT_FALSE(pixdump::tab_entry(pair, pair.count, &last));
    }
}
