// unpack(pack(x)) == x for both methods on inputs of every shape, and the
// reference decoder `ancient` unpacks what we pack to the same bytes
// (it takes unpacked lengths of 1 byte to 16 MiB; larger inputs are checked
// by our own round trip alone).
#include <gtest/gtest.h>

#include <string>

#include "rnc/chunk.h"
#include "rnc/codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using testing_support::TempDir;

namespace {

const std::string kAncient = ANCIENT_EXE;
constexpr size_t kAncientLimit = 16u << 20;
constexpr size_t kChunk = 0x3000;  // the packer's smallest chunk

Bytes random_bytes(size_t n, uint32_t seed)
{
    pixfmt::SpriteRandom random(seed);
    Bytes b(n);
    for (unsigned char& c : b)
        c = static_cast<unsigned char>(random.next() >> 7);
    return b;
}

Bytes text(size_t n)
{
    static const char* const words[] = {"the ", "picture ", "of ", "a ", "sprite ", "palette ", "is ", "drawn ",
                                        "row ", "by ", "row,\n", "transparent ", "and ", "colour ", "index. "};
    pixfmt::SpriteRandom random(3);
    std::string s;
    while (s.size() < n)
        s += words[random.below(15)];
    return Bytes(s.begin(), s.begin() + static_cast<long>(n));
}

// A DAT file of 8bpp sprites as the game keeps them, of at least `n` bytes.
Bytes sprite_dat(size_t n, uint32_t seed)
{
    pixfmt::PixelFile dat(1);
    pixfmt::SpriteRandom random(seed);
    for (uint32_t i = 0; dat.length() < n; ++i)
        dat.append(pixfmt::encode_8bpp(pixfmt::make_sprite(16 + random.below(80), 16 + random.below(80), seed + i)));
    return dat.bytes();
}

// Runs of one byte, text, sprites and noise in turn.
Bytes mixture(size_t n)
{
    Bytes b;
    pixfmt::SpriteRandom random(11);
    const Bytes words = text(1 << 16), sprites = sprite_dat(1 << 18, 5), noise = random_bytes(1 << 16, 12);
    while (b.size() < n) {
        const size_t len = 1 + random.below(20000);
        switch (random.below(4)) {
        case 0:
            b.insert(b.end(), len % 300, static_cast<unsigned char>(random.next()));
            break;
        case 1:
            b.insert(b.end(), words.begin(), words.begin() + long(len % words.size()));
            break;
        case 2:
            b.insert(b.end(), sprites.begin(), sprites.begin() + long(len % sprites.size()));
            break;
        default:
            b.insert(b.end(), noise.begin(), noise.begin() + long(len % noise.size()));
        }
    }
    b.resize(n);
    return b;
}

struct Shape {
    std::string what;
    Bytes data;
};

// Our unpacker and, where it can, ancient unpack `packed` to `data`.
void expect_decodes(const std::string& what, const Bytes& packed, const Bytes& data)
{
    Bytes unpacked;
    ASSERT_EQ(rnc_unpack(packed.data(), packed.size(), &unpacked), RNC_OK) << what;
    EXPECT_TRUE(unpacked == data) << what;
    if (kAncient.empty())
        return;
    TempDir dir;
    dir.write("packed", packed);
    const testing_support::ToolRun run =
        testing_support::run_tool(kAncient, {"decompress", "packed", "unpacked"}, dir.path());
    if (data.size() <= kAncientLimit) {
        EXPECT_EQ(run.exit_code, 0) << what << ": " << run.out << run.err;
        EXPECT_TRUE(dir.read("unpacked") == data) << what << ": ancient unpacks other bytes";
    } else {
        EXPECT_NE(run.exit_code, 0) << what << ": ancient was seen to refuse more than 16 MiB";
    }
}

// Packs with both methods, checks the header, unpacks, and has ancient
// unpack it too where it can.
void expect_round_trips(const Shape& s)
{
    for (int method : {1, 2}) {
        const std::string what = s.what + ", method " + std::to_string(method);
        Bytes packed;
        ASSERT_EQ(rnc_pack(s.data.data(), s.data.size(), method, &packed), RNC_OK) << what;
        RncHeader h;
        ASSERT_EQ(rnc_read_header(packed.data(), packed.size(), &h), RNC_OK) << what;
        EXPECT_EQ(h.method, method) << what;
        EXPECT_EQ(h.unpacked_length, s.data.size()) << what;
        EXPECT_EQ(h.packed_length + RNC_HEADER_SIZE, packed.size()) << what;
        EXPECT_GE(h.chunks, 1u) << what;
        // The flag bits, the first two of the stream, are 0.
        EXPECT_EQ(packed[RNC_HEADER_SIZE] & (method == 1 ? 0x03 : 0xC0), 0) << what;
        expect_decodes(what, packed, s.data);
    }
}

// 100,000 bytes of a ramp in steps of 7, shifted by 13 every 256 bytes: it
// repeats at distances short and long.
Bytes stepped_ramp()
{
    Bytes b;
    for (uint32_t i = 0; b.size() < 100000; ++i)
        b.push_back(static_cast<unsigned char>(i * 7 + (i >> 8) * 13));
    return b;
}

// Every pair of bytes once (65,537 bytes, a de Bruijn sequence): no match
// of any length, so method 1's chunks end with runs of 32,767 literals.
Bytes no_repeated_pair()
{
    Bytes b;
    b.reserve(65537);
    for (unsigned first = 0; first < 256; ++first) {
        // The Lyndon words of length 1 and 2 in order, each once: "first",
        // then "first second" for every larger second.
        b.push_back(static_cast<unsigned char>(first));
        for (unsigned second = first + 1; second < 256; ++second) {
            b.push_back(static_cast<unsigned char>(first));
            b.push_back(static_cast<unsigned char>(second));
        }
    }
    b.push_back(0);  // the pair that closes the cycle
    return b;
}

}  // namespace

TEST(RncRoundTrip, EveryShapeBothMethods)
{
    if (kAncient.empty())
        std::printf("ancient is not installed: round trips are checked by our own unpacker alone\n");
    const Shape shapes[] = {
        {"1 byte", {0x42}},
        {"2 bytes", {0, 0}},
        {"all equal", Bytes(100000, 0xA5)},
        {"random", random_bytes(200000, 1)},
        {"text", text(300000)},
        {"an 8bpp sprite DAT", sprite_dat(400000, 2)},
        {"a 4bpp sprite DAT",
         [] {
             pixfmt::PixelFile dat(0);
             for (uint32_t i = 0; dat.length() < 200000; ++i)
                 dat.append(pixfmt::encode_4bpp(pixfmt::make_sprite(8 + 8 * (i % 9), 10 + i % 50, i, 16), true));
             return dat.bytes();
         }()},
        {"1 MiB mixture", mixture(1 << 20)},
        {"one chunk less a byte", mixture(kChunk - 1)},
        {"one chunk", mixture(kChunk)},
        {"one chunk and a byte", mixture(kChunk + 1)},
        {"two chunks and a byte", random_bytes(2 * kChunk + 1, 4)},
        {"255 chunks less a byte", mixture(255 * kChunk - 1)},
        {"255 chunks", sprite_dat(255 * kChunk, 6)},
        {"255 chunks and a byte", mixture(255 * kChunk + 1)},
    };
    for (const Shape& s : shapes)
        expect_round_trips(s);
}

// The largest input ancient takes, and one past it (checked by us alone).
TEST(RncRoundTrip, SixteenMiBAndMore)
{
    expect_round_trips({"16 MiB of sprites", sprite_dat(kAncientLimit, 8)});
    expect_round_trips({"17 MiB mixture", mixture(kAncientLimit + (1 << 20))});
}

TEST(RncRoundTrip, LongRunsOfOneByteAndNoMatchesAtAll)
{
    // No match can be used, and a method-1 run is at most 32767 literals,
    // so the packer must end runs otherwise.
    expect_round_trips({"no repeated pair", no_repeated_pair()});
    expect_round_trips({"a stepped ramp", stepped_ramp()});
    expect_round_trips({"3 MiB of zeros", Bytes(3u << 20, 0)});
}

// The parse split over threads must give the sequential packer's bytes:
// segments are parsed from their starts and joined where two parses meet
// just past a match. Small segments put many joins in each input.
TEST(RncRoundTrip, ThreadsPackTheSequentialBytes)
{
    const Bytes noise = random_bytes(20000, 21);
    Bytes repeated = noise;  // one 20,000-byte match across every join
    repeated.insert(repeated.end(), noise.begin(), noise.end());
    Bytes runs;  // runs longer than the longest match, across segments
    for (unsigned i = 0; i < 6; ++i) {
        runs.insert(runs.end(), 40000 + i * 777, static_cast<unsigned char>(i * 40));
        runs.insert(runs.end(), noise.begin(), noise.begin() + 3000 + i);
    }
    const Shape shapes[] = {
        {"two segments", mixture(2 * 4096)},
        {"two segments and a byte", mixture(2 * 4096 + 1)},
        {"a match across the joins", repeated},
        {"long runs", runs},
        {"one byte over many segments", Bytes(150000, 7)},
        // Literal runs reach their longest: the parses meet late or not at
        // all within a segment.
        {"noise", random_bytes(300000, 22)},
        {"text", text(100000)},
        {"sprites", sprite_dat(300000, 23)},
        {"a mixture", mixture(1 << 20)},
    };
    const struct {
        unsigned threads;
        size_t segment;
    } splits[] = {{2, 4096}, {5, 4096}, {16, 1000}, {3, 50000}};
    for (const Shape& s : shapes) {
        for (int method : {1, 2}) {
            Bytes sequential;
            ASSERT_EQ(rnc_pack_threads(s.data.data(), s.data.size(), method, &sequential, 1, 4096), RNC_OK);
            expect_decodes(s.what + ", method " + std::to_string(method), sequential, s.data);
            for (const auto& split : splits) {
                const std::string what = s.what + ", method " + std::to_string(method) + ", " +
                                         std::to_string(split.threads) + " threads, segments of " +
                                         std::to_string(split.segment);
                Bytes packed;
                ASSERT_EQ(rnc_pack_threads(s.data.data(), s.data.size(), method, &packed, split.threads,
                                           split.segment),
                          RNC_OK)
                    << what;
                EXPECT_TRUE(packed == sequential) << what << ": other bytes than the sequential packer's";
                expect_decodes(what, packed, s.data);
                Bytes checked;
                ASSERT_EQ(rnc_pack_checked_threads(s.data.data(), s.data.size(), method, &checked, split.threads,
                                                   split.segment),
                          RNC_OK)
                    << what << ", checked";
                EXPECT_TRUE(checked == sequential) << what << ": checked, other bytes than the sequential packer's";
            }
        }
    }
}

namespace {

// 64-bit FNV-1a of a whole packed file.
uint64_t fnv1a(const Bytes& b)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Shaded pictures with two random bits on every drawn pixel and transparent
// margins: matches are short and literal runs many, as in noisy artwork.
Bytes noisy_pictures(size_t n, uint32_t seed)
{
    pixfmt::SpriteRandom random(seed);
    Bytes b;
    while (b.size() < n) {
        const unsigned w = 16 + random.below(80), h = 16 + random.below(80), base = random.below(200);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                b.push_back(x < 3 || x + 4 > w ? 0
                                               : static_cast<unsigned char>(base + (x + y) / 6 + (random.next() & 3)));
    }
    b.resize(n);
    return b;
}

}  // namespace

// The packer's output is pinned: a faster packer must write these very
// bytes (lengths and hashes of the whole files as the packer wrote them
// when its parse went onto threads). Inputs of 2 MiB and more are parsed
// on threads by rnc_pack.
TEST(RncPack, WritesTheSameBytesAsBefore)
{
    const Bytes ramp = stepped_ramp();
    const struct {
        const char* what;
        Bytes data;
        size_t length[2];
        uint64_t hash[2];
    } cases[] = {
        {"1 byte", {0x42}, {27, 21}, {0xbe8cfcc4dcc19079ull, 0x773bbe95de3f3934ull}},
        {"4 KiB of sprites", sprite_dat(4096, 31), {1110, 1226}, {0x8076fef28fcedcf7ull, 0xedf7d6f835658aefull}},
        {"noisy pictures, 3 MiB", noisy_pictures(3 << 20, 32), {1585912, 1603622},
         {0x2f5e640c29589d4aull, 0x17a2025c218d7308ull}},
        {"sprites, 3 MiB", sprite_dat(3 << 20, 33), {853675, 977529},
         {0xa630241f333637cdull, 0x6bd820ad8802af91ull}},
        {"1 MiB mixture", mixture(1 << 20), {313703, 611366}, {0x92b7c9a9457e088bull, 0x484c7e1d84c628b6ull}},
        {"random", random_bytes(200000, 34), {200389, 203165}, {0xae29645794da7e6eull, 0xff710579a3fb7f58ull}},
        {"text", text(300000), {59169, 73435}, {0x5b00ed276222de11ull, 0xfbfdde00aa6382c4ull}},
        {"a stepped ramp", ramp, {2146, 2629}, {0x1a98a6b3d0d647eull, 0xb51a0dc46a8559c4ull}},
        {"3 MiB of zeros", Bytes(3u << 20, 0), {1473, 31832}, {0x6d9ebdbb6661fb93ull, 0x8ead93d26ef70c27ull}},
    };
    for (const auto& c : cases) {
        for (int method : {1, 2}) {
            Bytes packed;
            ASSERT_EQ(rnc_pack(c.data.data(), c.data.size(), method, &packed), RNC_OK) << c.what;
            EXPECT_EQ(packed.size(), c.length[method - 1]) << c.what << ", method " << method;
            EXPECT_EQ(fnv1a(packed), c.hash[method - 1])
                << c.what << ", method " << method << ": 0x" << std::hex << fnv1a(packed);
        }
    }
}

namespace {

// The first of a packed file's chunks that does not unpack to its part of
// `data` from its place, or -1 when all do.
long first_failing_chunk(const Bytes& packed, const std::vector<RncChunkPlace>& places, const Bytes& data)
{
    Bytes work;
    for (size_t k = 0; k + 1 < places.size(); ++k) {
        const size_t window = std::min<size_t>(places[k].out, 32768);
        if (!rnc_chunk1_unpacks_to(packed.data() + RNC_HEADER_SIZE, packed.size() - RNC_HEADER_SIZE, places[k],
                                   places[k + 1], data.data(), window, &work))
            return long(k);
    }
    return -1;
}

// Whether `packed`, its packed CRC summed again, unpacks to `data`.
bool unpacks_whole_to(Bytes packed, const Bytes& data)
{
    const uint16_t crc = rnc_crc16(packed.data() + RNC_HEADER_SIZE, packed.size() - RNC_HEADER_SIZE);
    packed[14] = static_cast<unsigned char>(crc >> 8);
    packed[15] = static_cast<unsigned char>(crc & 0xff);
    Bytes out;
    return rnc_unpack(packed.data(), packed.size(), &out) == RNC_OK && out == data;
}

}  // namespace

// The packer's check unpacks each chunk on its own from the place the
// packer gives it: every chunk of a good file passes, the places tile the
// stream, and damage to a chunk's bytes or to a place is caught (but for
// bits no code reads).
TEST(RncPack, ChunksCheckedOnTheirOwn)
{
    const Bytes distinct = no_repeated_pair();
    const struct {
        const char* what;
        Bytes data;
        bool every_flip_caught;
    } cases[] = {
        {"one chunk", sprite_dat(4096, 41), true},
        {"noisy pictures", noisy_pictures(600000, 42), true},
        {"a mixture", mixture(1 << 20), true},
        {"random bytes", random_bytes(150000, 43), true},
        {"no repeated pair: chunks ended by runs of 32767 literals", distinct, false},
    };
    for (const auto& c : cases) {
        Bytes packed;
        std::vector<RncChunkPlace> places;
        ASSERT_EQ(rnc_pack1_places(c.data.data(), c.data.size(), &packed, &places, 4, 65536), RNC_OK) << c.what;
        Bytes plain;
        ASSERT_EQ(rnc_pack_threads(c.data.data(), c.data.size(), 1, &plain, 1, 65536), RNC_OK);
        EXPECT_TRUE(packed == plain) << c.what;
        RncHeader h;
        ASSERT_EQ(rnc_read_header(packed.data(), packed.size(), &h), RNC_OK) << c.what;
        ASSERT_EQ(places.size(), std::min(h.chunks, 255u) + 1) << c.what;
        // After the two flag bits of the first word; the last place at the
        // stream's end with every byte out.
        EXPECT_EQ(places.front().byte, 2u) << c.what;
        EXPECT_EQ(places.front().bits_left, 14u) << c.what;
        EXPECT_EQ(places.back().byte, h.packed_length) << c.what;
        EXPECT_EQ(places.back().out, c.data.size()) << c.what;
        EXPECT_EQ(first_failing_chunk(packed, places, c.data), -1) << c.what;

        for (size_t k = 0; k + 1 < places.size(); k += std::max<size_t>(1, places.size() / 5)) {
            // A bit flipped in the first, middle and last byte of chunk k.
            const size_t first = RNC_HEADER_SIZE + places[k].byte, last = RNC_HEADER_SIZE + places[k + 1].byte - 1;
            // Caught; in a file with no match a flipped bit may lie where no
            // code is read (the tables of matches), and then the whole
            // unpacker, too, must find the file to give the data.
            for (size_t at : {first, (first + last) / 2, last}) {
                Bytes damaged = packed;
                damaged[at] ^= 0x08;
                EXPECT_TRUE(first_failing_chunk(damaged, places, c.data) != -1 ||
                            (!c.every_flip_caught && unpacks_whole_to(damaged, c.data)))
                    << c.what << ": byte " << at << " of chunk " << k << " damaged";
            }
            // A place off by a word, or by a bit.
            std::vector<RncChunkPlace> moved = places;
            moved[k + 1].byte += 2;
            EXPECT_NE(first_failing_chunk(packed, moved, c.data), -1) << c.what << ", chunk " << k;
            moved = places;
            moved[k + 1].bits_left = (moved[k + 1].bits_left + 1) % 16;
            EXPECT_NE(first_failing_chunk(packed, moved, c.data), -1) << c.what << ", chunk " << k;
            moved = places;
            moved[k].out += 1;
            EXPECT_NE(first_failing_chunk(packed, moved, c.data), -1) << c.what << ", chunk " << k;
        }
    }
}
