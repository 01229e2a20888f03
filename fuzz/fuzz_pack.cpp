// pack's pair builder over pictures and entries made from arbitrary bytes
// (each picture encoded by it, or given encoded as an entry kept from an
// original pair is), and the classic decoders over what it built: every
// picture decodes cleanly to itself; an entry that held the same picture
// as the one it shared an offset with shares it again, and one that shares
// holds that picture; entries without a picture are passed by as they were; the files
// are the formats the tools read (the word, the TAB's leading entry of
// zeros, JTY entries whose unused bytes are zero), the 8bpp runs compact,
// and the pixel file holds the word and the pictures and nothing else.
#include <vector>

#include "testdata/sprites.h"
#include "fuzz/fuzz_support.h"
#include "picpair8/pair_format.h"
#include "picpair8/pair_index.h"
#include "picpair8/picpair8.h"
#include "tools/pixdump/pack/pack_pair.h"
#include "tools/pixdump4/walk4.h"

using pixdump::PairBuilder;

namespace {

using pixfmt::Picture;

struct MADE {
    entry::Status status = entry::Status::Ok;  // Ok: a picture
    Picture picture;
    uint32_t tab_width = 0, tab_height = 0;
    int64_t offset = 0;        // as given, for an entry without a picture
    int64_t shares = -1;
    bool same_as_shared = false;  // a copy of the picture it shares with
};

Picture make_picture(fuzzsup::Input& in, bool four, uint32_t width, uint32_t height)
{
    Picture p(width, height);
    const unsigned transparent = in.u8();
    const bool from_input = (in.u8() & 1) != 0;
    pixfmt::SpriteRandom random(width * 256 + height + transparent);
    for (size_t i = 0; i < p.index.size(); ++i) {
        const unsigned value = from_input ? in.u8() : random.next() & 0xFF;
        if (value == transparent)
            continue;
        p.index[i] = static_cast<unsigned char>(four ? value % 16 : value);
        p.opaque[i] = 1;
    }
    return p;
}

// The 8bpp encoding of one picture holds no run or skip that could have
// been merged with the next, and no skip just before the end of a row.
void check_compact(const unsigned char* data, uint32_t length)
{
    enum { NONE, RUN_SHORT, RUN_FULL, SKIP_SHORT, SKIP_FULL } previous = NONE;
    for (uint32_t at = 0; at < length;) {
        const unsigned b = data[at++];
        if (b == 0) {
            FUZZ_CHECK(previous != SKIP_SHORT && previous != SKIP_FULL);
            previous = NONE;
        } else if (b < 128) {
            FUZZ_CHECK(previous != RUN_SHORT);
            at += b;
            previous = b < 127 ? RUN_SHORT : RUN_FULL;
        } else {
            FUZZ_CHECK(previous != SKIP_SHORT);
            previous = b > 128 ? SKIP_SHORT : SKIP_FULL;
        }
    }
}

bool same_picture(const Picture& a, const Picture& b)
{
    return a.width == b.width && a.height == b.height && a.index == b.index && a.opaque == b.opaque;
}

void check_8bpp(pixdump::PairKind kind, const std::vector<MADE>& made, const PairBuilder& builder, const pixfmt::Bytes& tab)
{
    const PAIR_FORMAT& format = kind == pixdump::PairKind::Jty ? kJtyPair : kDatPair;
    PAIR_INDEX index;
    FUZZ_CHECK(parse_pair_index(&index, tab.data(), tab.size(), format) == LOAD_OK);
    FUZZ_CHECK(index.count == int32_t(made.size()) && pair_index_complete(index, format));
    if (kind == pixdump::PairKind::Jty) {
        for (size_t k = 0; k < made.size(); ++k)
            for (size_t i = 6; i < 16; ++i)
                FUZZ_CHECK(tab[16 * k + i] == 0);
    } else {
        for (size_t i = 0; i < 6; ++i)
            FUZZ_CHECK(tab[i] == 0);
    }
    const pixfmt::Bytes& bytes = builder.pixels.bytes();
    DATFILE datf;
    FUZZ_CHECK(make_datfile(&datf, ByteBuffer(bytes.begin(), bytes.end())) == LOAD_OK);
    FUZZ_CHECK(datf.count == int32_t(made.size()));
    uint64_t encoded = 2;
    for (size_t k = 0; k < made.size(); ++k) {
        const MADE& m = made[k];
        const TABFILE_ITEM item = pair_index_entry(index, uint32_t(k));
        if (m.status == entry::Status::Empty) {
            FUZZ_CHECK(item.offset == uint32_t(m.offset) && item.width == m.tab_width && item.height == m.tab_height);
            continue;
        }
        if (m.status == entry::Status::Skipped) {
            FUZZ_CHECK(item.offset >= datf.filelength && item.width == m.tab_width && item.height == m.tab_height);
            FUZZ_CHECK(item.offset == (uint64_t(m.offset) > datf.filelength ? uint32_t(m.offset) : datf.filelength));
            continue;
        }
        FUZZ_CHECK(item.width == m.picture.width && item.height == m.picture.height);
        IMAGEITEM image;
        uint32_t consumed = 0;
        FUZZ_CHECK(read_dat_image_idx(&image, &consumed, &datf, item.offset, item.width, item.height) == 0);
        FUZZ_CHECK(item.offset + uint64_t(consumed) <= datf.filelength);
        for (size_t i = 0; i < m.picture.index.size(); ++i) {
            FUZZ_CHECK(image.alpha[i] == (m.picture.opaque[i] ? 0 : 255));
            FUZZ_CHECK(image.data[i] == m.picture.index[i]);
        }
        const bool shared = m.shares >= 0 && pair_index_entry(index, uint32_t(m.shares)).offset == item.offset;
        if (shared) {
            FUZZ_CHECK(same_picture(made[size_t(m.shares)].picture, m.picture));
        } else {
            check_compact(datf.data.data() + item.offset, consumed);
            encoded += consumed;
        }
        FUZZ_CHECK(shared || !m.same_as_shared);
    }
    FUZZ_CHECK(encoded == datf.filelength);
}

struct SEEN4 : PICTURE_SINK {
    std::vector<PAIR_ENTRY> pictures;
    std::vector<uint32_t> widths;  // each picture's, raised to a multiple of 8; 0 without one
    std::vector<std::vector<unsigned char>> pixels;
    int64_t ended_at = -1;
    void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
    {
        if (e.status == entry::Status::End) {
            ended_at = e.number;
            return;
        }
        pictures.push_back(e);
        widths.push_back(p != nullptr ? p->width : 0);
        const size_t size = p != nullptr ? size_t(p->width) * size_t(p->height) : 0;
        pixels.emplace_back(size != 0 ? p->indices : nullptr, size != 0 ? p->indices + size : nullptr);
    }
};

void check_4bpp(const std::vector<MADE>& made, const PairBuilder& builder, const pixfmt::Bytes& tab)
{
    const pixfmt::Bytes& dat = builder.pixels.bytes();
    FUZZ_CHECK(dat.size() >= 2 && dat[0] == 0 && dat[1] == 0);
    FUZZ_CHECK(tab.size() == 6 * (made.size() + 1));
    for (size_t i = 0; i < 6; ++i)
        FUZZ_CHECK(tab[i] == 0);
    SEEN4 seen;
    uint32_t total = 0;
    const int end = walk_tab_4bpp_in_memory(tab.data(), tab.size(), dat.data(), int32_t(dat.size()), seen, &total, 0);
    const bool ends = !made.empty() && made.back().status == entry::Status::End;
    FUZZ_CHECK(seen.pictures.size() == made.size() - (ends ? 1 : 0));
    if (ends) {
        FUZZ_CHECK(seen.ended_at == int64_t(made.size() - 1));
        FUZZ_CHECK(end == (made.back().offset < 0 ? WALK4_NEGATIVE_OFFSET : WALK4_OFFSET_PAST_DAT));
    } else {
        FUZZ_CHECK(end == WALK4_END_OF_TAB);
    }
    uint64_t encoded = 2;
    for (size_t k = 0; k < seen.pictures.size(); ++k) {
        const MADE& m = made[k];
        const PAIR_ENTRY& p = seen.pictures[k];
        FUZZ_CHECK(uint32_t(p.width) == m.tab_width && uint32_t(p.height) == m.tab_height);
        if (m.status == entry::Status::Empty) {
            FUZZ_CHECK(p.status == entry::Status::Empty);
            FUZZ_CHECK(p.offset == ((m.offset >= 0 && m.offset < int64_t(dat.size())) ? m.offset : 0));
            continue;
        }
        FUZZ_CHECK(p.status == entry::Status::Ok && seen.widths[k] == m.picture.width);
        for (size_t i = 0; i < m.picture.index.size(); ++i)
            FUZZ_CHECK(seen.pixels[k][i] == (m.picture.opaque[i] ? m.picture.index[i] : 255));
        const bool shared = m.shares >= 0 && seen.pictures[size_t(m.shares)].offset == p.offset;
        if (shared)
            FUZZ_CHECK(same_picture(made[size_t(m.shares)].picture, m.picture));
        else
            encoded += p.bytes;
        FUZZ_CHECK(shared || !m.same_as_shared);
    }
    FUZZ_CHECK(encoded == dat.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    fuzzsup::Input in(raw, size);
    const pixdump::PairKind kind = pixdump::PairKind(in.u8() % 3);  // Dat8, Jty or Dat4
    const bool four = kind == pixdump::PairKind::Dat4;
    const uint32_t count = 1 + in.u8() % 10;
    std::vector<MADE> made;
    for (uint32_t k = 0; k < count; ++k) {
        MADE m;
        const uint32_t roll = in.u8() % 8;
        // Mostly small pictures: the encoders' runs, skips and row ends are
        // all met within a few rows of a few dozen pixels, and an input's
        // work is its pixels. One in 32 is as large as a TAB entry
        // holds, or past it (refused).
        const bool large = (in.u8() & 31) == 0;
        const uint32_t width = large ? 1 + in.u16() % 300 : 1 + in.u8() % 40;
        const uint32_t height = large ? 1 + in.u8() : 1 + in.u8() % 12;
        std::vector<size_t> pictures;
        for (size_t j = 0; j < made.size(); ++j)
            if (made[j].status == entry::Status::Ok)
                pictures.push_back(j);
        if (roll <= 1 && !pictures.empty()) {
            const size_t j = pictures[in.u8() % pictures.size()];
            m = made[j];
            m.shares = int64_t(j);
            m.same_as_shared = roll == 0;
            if (roll == 1)
                m.picture = make_picture(in, four, m.picture.width, m.picture.height);
        } else if (roll == 2 || roll == 3) {
            // 8bpp: an offset past the old file's end, or a size of 0; 4bpp:
            // the walk's end (the last entry), or a size of 0.
            const bool end = roll == 2;
            m.status = end ? (four ? entry::Status::End : entry::Status::Skipped) : entry::Status::Empty;
            m.offset = four ? int64_t(int32_t(in.u32())) : int64_t(in.u32());
            m.tab_width = end || (width & 1) ? width % 256 : 0;
            m.tab_height = end || !(width & 1) ? height % 256 : 0;
            if (m.status == entry::Status::Skipped && (m.tab_width == 0 || m.tab_height == 0))
                m.status = entry::Status::Empty;
        } else {
            // A 4bpp picture as extract writes it (its width raised to a
            // multiple of 8, the TAB's width kept) or one added.
            const int32_t listed = four && (roll & 1) ? int32_t(width % 256) : -1;
            const uint32_t file_width = listed > 0 ? (uint32_t(listed) + 7) / 8 * 8 : width;
            std::string why;
            if (!tab_size_for(kind, file_width, height, listed, int32_t(height), &m.tab_width, &m.tab_height, &why)) {
                FUZZ_CHECK(!why.empty());
                FUZZ_CHECK(height > 255 || file_width > 256 || (four ? (file_width + 7) / 8 * 8 > 255 : file_width > 255));
                continue;
            }
            FUZZ_CHECK(m.tab_height == height);
            FUZZ_CHECK(listed > 0 ? m.tab_width == uint32_t(listed)
                                  : m.tab_width == (four ? (file_width + 7) / 8 * 8 : file_width));
            m.picture = make_picture(in, four, four ? (file_width + 7) / 8 * 8 : file_width, height);
        }
        made.push_back(m);
        if (m.status == entry::Status::End)
            break;
    }

    PairBuilder builder;
    FUZZ_CHECK(start_pair_build(&builder, kind, uint32_t(made.size())) == pixdump::PackBuildResult::Ok);
    uint32_t pictures = 0;
    // Every other picture comes encoded already, as an entry kept from an
    // original pair does: the builder must make the same files of it.
    const bool kept_first = (in.u8() & 1) != 0;
    pixfmt::Bytes encoded;
    for (const MADE& m : made) {
        if (m.status == entry::Status::Ok) {
            if ((pictures % 2 == 0) == kept_first) {
                encoded.clear();
                FUZZ_CHECK((four ? pixfmt::append_4bpp(m.picture, false, &encoded)
                                 : pixfmt::append_8bpp(m.picture, &encoded)) == pixfmt::EncodeResult::Ok);
                FUZZ_CHECK(add_pair_encoded(&builder, encoded.data(), encoded.size(), m.tab_width, m.tab_height,
                                            m.shares) == pixdump::PackBuildResult::Ok);
            } else {
                FUZZ_CHECK(add_pair_picture(&builder, m.picture, m.tab_width, m.tab_height, m.shares) ==
                           pixdump::PackBuildResult::Ok);
            }
            ++pictures;
        } else {
            FUZZ_CHECK(add_pair_entry(&builder, m.status, m.offset, m.tab_width, m.tab_height) ==
                       pixdump::PackBuildResult::Ok);
        }
    }
    pixfmt::Bytes tab;
    FUZZ_CHECK(finish_pair_build(&builder, &tab) == pixdump::PackBuildResult::Ok);
    FUZZ_CHECK(builder.pictures == pictures && builder.shared <= pictures);
    if (four)
        check_4bpp(made, builder, tab);
    else
        check_8bpp(kind, made, builder, tab);
    return 0;
}
