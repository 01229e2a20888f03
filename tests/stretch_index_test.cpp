// Crossing the stretches where decoding makes no progress: through the
// block index, a crossing ends where stepping ends, with the same column
// modulo 2^32; and the decoder that uses it agrees with the step-by-step
// decoder on pictures made of such stretches, from every offset.
#include <gtest/gtest.h>

#include <random>

#include "testdata/builders.h"
#include "fuzz/reference_decoders.h"
#include "picpair8/decode8.h"
#include "picpair8/stretch_index.h"

using pixfmt::Bytes;

namespace {

uint32_t step_skips(const Bytes& data, uint32_t pos, uint32_t* col)
{
    for (; pos < data.size() && data[pos] >= 0x80; ++pos)
        *col += 256u - data[pos];
    return pos;
}

uint32_t step_runs(const Bytes& data, uint32_t pos)
{
    while (pos < data.size() && data[pos] != 0 && data[pos] < 0x80)
        ++pos;
    return pos;
}

// Stretches of skip bytes and of run bytes of every length from 0 to
// `longest`, with end-of-row bytes and single bytes of any value between.
Bytes stretchy_bytes(uint32_t seed, size_t size, uint32_t longest)
{
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const uint32_t n = random() % (longest + 1);
        switch (random() % 4) {
        case 0:
            for (uint32_t i = 0; i < n; ++i)
                out.push_back(static_cast<unsigned char>(0x80 + random() % 128));
            break;
        case 1:
            for (uint32_t i = 0; i < n; ++i)
                out.push_back(static_cast<unsigned char>(1 + random() % 127));
            break;
        case 2:
            out.push_back(0);
            break;
        default:
            out.push_back(static_cast<unsigned char>(random()));
            break;
        }
    }
    out.resize(size);
    return out;
}

DATFILE dat_of(const Bytes& bytes)
{
    DATFILE datf;
    datf.data.assign(bytes.begin(), bytes.end());
    datf.filelength = uint32_t(bytes.size());
    return datf;
}

// Decodes with the index and with every part, then checks the picture, the
// consumed size and the result against the step-by-step decoder, and that
// measuring alone gives the same result and size.
void expect_as_reference(const DATFILE& datf, const fuzzsup::Reference8& ref, STRETCH_INDEX* index, uint32_t off,
                         uint32_t width, uint32_t height)
{
    IMAGEITEM item;
    uint32_t consumed = 0;
    const int result = decode8_picture(&item, &consumed, &datf, off, width, height, DECODE_INDICES | DECODE_MASK, index,
                                      nullptr);
    ASSERT_EQ(result, ref.result) << "offset " << off << ", " << width << "x" << height;
    ASSERT_EQ(consumed, ref.consumed) << "offset " << off << ", " << width << "x" << height;
    ASSERT_TRUE(std::equal(item.data.begin(), item.data.end(), ref.data.begin(), ref.data.end()))
        << "offset " << off << ", " << width << "x" << height;
    ASSERT_TRUE(std::equal(item.alpha.begin(), item.alpha.end(), ref.alpha.begin(), ref.alpha.end()))
        << "offset " << off << ", " << width << "x" << height;
    uint32_t measured = 0;
    ASSERT_EQ(decode8_picture(nullptr, &measured, &datf, off, width, height, 0, index, nullptr), ref.result);
    ASSERT_EQ(measured, ref.consumed);
}

}  // namespace

TEST(StretchIndex, CrossingsEndWhereSteppingEnds)
{
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const Bytes data = stretchy_bytes(seed, 3000, 300);
        for (uint32_t block : {0u, 1u, 2u, 3u, 8u, 13u, 64u}) {
            STRETCH_INDEX index;
            stretch_index_init(&index, data.data(), uint32_t(data.size()), block);
            // Twice: the second time long crossings are remembered, and from the end back.
            for (int pass = 0; pass < 2; ++pass) {
                for (uint32_t i = 0; i <= data.size(); ++i) {
                    const uint32_t pos = pass == 0 ? i : uint32_t(data.size()) - i;
                    uint32_t stepped_col = 0xFFFFFF00u + pos;  // near the wrap
                    uint32_t crossed_col = stepped_col;
                    ASSERT_EQ(cross_skips(&index, pos, &crossed_col), step_skips(data, pos, &stepped_col))
                        << "block " << block << " from " << pos << " pass " << pass;
                    ASSERT_EQ(crossed_col, stepped_col) << "block " << block << " from " << pos << " pass " << pass;
                    ASSERT_EQ(cross_edge_runs(&index, pos), step_runs(data, pos))
                        << "block " << block << " from " << pos << " pass " << pass;
                }
            }
            // Stretches longer than a block were met, so an index was built.
            EXPECT_EQ(index.state, block == 0 ? STRETCH_INDEX_UNAVAILABLE : STRETCH_INDEX_BUILT) << block;
        }
    }
}

TEST(StretchIndex, NotBuiltWhileNoStretchIsLong)
{
    // Stretches of up to 63 bytes, each ended by a zero byte.
    Bytes data;
    for (uint32_t n = 0; data.size() < 5000; n = (n + 17) % 64) {
        data.insert(data.end(), n, static_cast<unsigned char>(0x80 + n));
        data.push_back(0);
        data.insert(data.end(), n, static_cast<unsigned char>(1 + n));
        data.push_back(0);
    }
    STRETCH_INDEX index;
    stretch_index_init(&index, data.data(), uint32_t(data.size()), 64);
    for (uint32_t pos = 0; pos < data.size(); ++pos) {
        uint32_t col = 0;
        cross_skips(&index, pos, &col);
        cross_edge_runs(&index, pos);
    }
    EXPECT_EQ(index.state, STRETCH_INDEX_UNBUILT);
    EXPECT_TRUE(index.skip_end.empty());
}

// The index takes at most a quarter of 8 MiB + 2 x the TAB length (12
// bytes a block), and a block is at least 64 bytes.
TEST(StretchIndex, BlockSizeKeepsTheIndexSmall)
{
    const uint64_t tabs[] = {0, 6006, 12006, 6000006, 600000006};
    const uint32_t lengths[] = {0, 1, 1000, 50000002, 100000002, 0xFFFFFFFFu};
    for (uint64_t tab : tabs) {
        for (uint32_t length : lengths) {
            const uint32_t k = stretch_block_size(length, tab);
            EXPECT_GE(k, 64u);
            const uint64_t blocks = (uint64_t(length) + k - 1) / k;
            EXPECT_LE(12 * blocks, ((uint64_t(8) << 20) + 2 * tab) / 4 + 12) << length << " with " << tab;
            EXPECT_LE(k, std::max<uint64_t>(64, 48 * uint64_t(length) / ((uint64_t(8) << 20) + 2 * tab) + 1));
        }
    }
    EXPECT_EQ(stretch_block_size(50000002, 6006), 286u);
}

TEST(Decode8WithStretches, AgreesWithTheStepByStepDecoderFromEveryOffset)
{
    for (uint32_t seed = 11; seed <= 12; ++seed) {
        const Bytes file = stretchy_bytes(seed, 1500, 200);
        const DATFILE datf = dat_of(file);
        for (uint32_t block : {1u, 5u, 64u}) {
            STRETCH_INDEX index;
            stretch_index_init(&index, datf.data.data(), datf.filelength, block);
            const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {200, 3}};
            for (const auto& size : sizes)
                for (uint32_t off = 0; off < file.size(); off += 7)
                    expect_as_reference(datf, fuzzsup::reference_decode8(file, off, size[0], size[1]), &index, off,
                                        size[0], size[1]);
        }
    }
}

// 2^25 skips of 128 columns move the column by exactly 2^32: back to where
// it was, so a run after them draws, and a skip to the width leaves the
// following run bytes at the right edge.
TEST(Decode8WithStretches, ColumnsAreCountedModulo2To32)
{
    const size_t wrap = size_t(1) << 25;
    Bytes tail = pixfmt::Rle8().skip(1).raw({0x02, 7, 8}).end_row();               // drawn from column 1
    Bytes edge = pixfmt::Rle8().skip(5).raw({0x05, 0x06, 0x07}).skip(3).end_row();  // 5 wide: runs at the edge
    for (const Bytes* after : {&tail, &edge}) {
        const Bytes file = pixfmt::concat({Bytes{1, 0}, Bytes(wrap, 0x80), *after});
        const DATFILE datf = dat_of(file);
        const uint32_t width = after == &tail ? 4 : 5;
        for (uint32_t off : {2u, uint32_t(wrap / 2 + 5)}) {
            const fuzzsup::Reference8 ref = fuzzsup::reference_decode8(file, off, width, 2);
            for (uint32_t block : {64u, stretch_block_size(datf.filelength, 12)}) {
                STRETCH_INDEX index;
                stretch_index_init(&index, datf.data.data(), datf.filelength, block);
                expect_as_reference(datf, ref, &index, off, width, 2);
                EXPECT_EQ(index.state, STRETCH_INDEX_BUILT);
            }
        }
    }
}
