// The RNC codec: the CRC, every result code from a hand-made stream, and
// round trips through both packers; where Debian's `ancient` is installed,
// the same files through it, which is the reference for the format.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "rnc/codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "tests/support/rnc_streams.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using rnc_streams::Stream1;
using rnc_streams::Stream2;
using testing_support::TempDir;

namespace {

// An empty string means the program is not installed; the test that needs it then skips itself.
const std::string kAncient = ANCIENT_EXE;

Bytes text_bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Does `ancient verify` take `file` as packed `unpacked`?
bool ancient_takes(const Bytes& file, const Bytes& unpacked)
{
    // Each call has its own directory, so the two fixed file names can't clash with those of
    // another case.
    TempDir dir;
    dir.write("packed", file);
    dir.write("unpacked", unpacked);
    const testing_support::ToolRun run = testing_support::run_tool(kAncient, {"verify", "packed", "unpacked"}, dir.path());
    // Only the exit code counts: any value but 0 is a refusal, whatever the reason for it.
    return run.exit_code == 0;
}

// ---- Hand-made streams ----------------------------------------------------

const std::vector<unsigned> kFour = {2, 2, 2, 2};  // a complete code of four symbols: values 0..7
// Nine bytes, which both methods below express as three literals and one match that overlaps its
// own output: 6 bytes copied from only 3 back.
const Bytes kAbc = text_bytes("abcabcabc");

// Method 1, "abc" then a match of 6 from 3 back, with the tables given.
Bytes m1_abc(const std::vector<unsigned>& runs, const std::vector<unsigned>& offsets,
             const std::vector<unsigned>& lengths, uint32_t flags = 0)
{
    // The three tables hold code lengths in bits, and each value has to be written with the same
    // table the stream declared, or the reader would decode something else.
    Stream1 s;
    // Two flag bits come first, then the tables for runs, offsets and lengths in that order, then
    // a 16-bit count of the literal runs, here 2.
    s.bits(flags, 2).table(runs).table(offsets).table(lengths).bits(2, 16);
    // An offset is stored less 1 and a length less 2, so 2 and 4 stand for 3 back and 6 bytes. The
    // last run has no match after it, which is why the stream closes with a run of 0.
    s.value(runs, 3).literals(text_bytes("abc")).value(offsets, 2).value(lengths, 4).value(runs, 0);
    return s.bytes();
}

Bytes m1_file(const Bytes& packed, const Bytes& unpacked = kAbc)
{
    // The header describes `unpacked`, not what the stream really yields, so a case can make the
    // two disagree on purpose.
    return rnc_streams::file(rnc_streams::header_for(1, unpacked), packed);
}

// Method 2, "abc" as literals, then a match of 6 from 3 back, then `tail`.
Stream2 m2_abc(uint32_t flags = 0)
{
    // The stream is returned without a chunk end, so that callers can close it, extend it or leave
    // it open.
    Stream2 s;
    s.bits(flags, 2);
    // A 0 bit announces one literal, whose value follows as a whole byte outside the bit sequence.
    for (char c : std::string("abc"))
        s.bits(0, 1).byte(static_cast<unsigned char>(c));
    s.bits(0b10010, 5).bits(0, 1).byte(2);  // length 6; offset high part 0, low byte 2
    return s;
}

// The prefix 1111 with a byte other than 0 is a long match; with the byte 0 it closes the chunk.
// The bit after it says whether another chunk follows. The result is the stream passed in, so
// calls can be chained, but it has to be a named stream that lives on.
Stream2& end_chunk(Stream2& s, unsigned more)
{
    return s.bits(0b1111, 4).byte(0).bits(more, 1);
}

// `chunks` goes into the header only. The number of chunks in the stream is up to the caller,
// which lets the count cases set one against the other.
Bytes m2_file(const Bytes& packed, const Bytes& unpacked = kAbc, unsigned chunks = 1)
{
    return rnc_streams::file(rnc_streams::header_for(2, unpacked, chunks), packed);
}

// Works on its own copy of the file. The positions used below are 0 for the signature, 3 for the
// method, and 13 and 15 for the second bytes of the unpacked and the packed CRC. Nothing is
// recomputed, so the changed byte is the only difference.
Bytes with_header_byte(Bytes file, size_t at, unsigned char value)
{
    file[at] = value;
    return file;
}

// The largest run, offset and length that 16-entry tables hold: 32767
// literals, a match of 2 from 1 back, then 32769 bytes from 32768 back.
Bytes m1_extremes(Bytes* unpacked)
{
    // Sixteen codes of 4 bits fill the code space exactly. The last entry covers the values 16384
    // to 32767.
    const std::vector<unsigned> sixteen(16, 4);
    Bytes literals(32767);
    pixfmt::SpriteRandom random(7);
    for (unsigned char& b : literals)
        b = static_cast<unsigned char>(random.next());
    Stream1 s;
    // Three runs are declared: the literals, an empty run before the second match, and the empty
    // one at the end.
    s.bits(0, 2).table(sixteen).table(sixteen).table(sixteen).bits(3, 16);
    // The offset and length values of 0 are the smallest match there is: 2 bytes from 1 back,
    // which repeats the last literal twice.
    s.value(sixteen, 32767).literals(literals).value(sixteen, 0).value(sixteen, 0);
    s.value(sixteen, 0).value(sixteen, 32767).value(sixteen, 32767).value(sixteen, 0);
    *unpacked = literals;
    unpacked->push_back(literals.back());
    unpacked->push_back(literals.back());
    // Fixed before the loop, because the size grows inside it. The output holds 32767 + 2 = 32769
    // bytes here, so the start is 1. The match is one byte longer than its distance, so its last
    // step copies the first byte the loop itself appended.
    const size_t start = unpacked->size() - 32768;
    for (size_t i = 0; i < 32769; ++i)
        unpacked->push_back((*unpacked)[start + i]);
    return m1_file(s.bytes(), *unpacked);
}

// Method 2's extremes: 72 literals in one token, 4024 more one by one, a
// match of 263 from 4096 back, and one of 2 from 256 back.
Bytes m2_extremes(Bytes* unpacked)
{
    pixfmt::SpriteRandom random(9);
    Bytes literals(4096);
    for (unsigned char& b : literals)
        b = static_cast<unsigned char>(random.next());
    Stream2 s;
    // After 10111 a 4-bit number n stands for a run of 12 + 4n literals, so 15 gives 12 + 60 = 72.
    s.bits(0, 2).bits(0b10111, 5).bits(15, 4).literals(Bytes(literals.begin(), literals.begin() + 72));
    for (size_t i = 72; i < literals.size(); ++i)
        s.bits(0, 1).byte(literals[i]);
    // The length byte stands for 8 more than its value: 255 gives 263. The offset is a high part
    // of 15 and a low byte of 255, so 15 * 256 + 255 + 1 = 4096. Just 4096 bytes are out by now,
    // so the match reaches back to the very first one.
    s.bits(0b1111, 4).byte(255).bits(0b111101, 6).byte(255);  // 263 from 4096 back
    // A match of 2 has no high part in its offset, so the single byte limits it to 256 back.
    s.bits(0b110, 3).byte(255);                                // 2 from 256 back
    end_chunk(s, 0);
    *unpacked = literals;
    // The size is read again for each byte, which keeps the distance at 4096 while the output
    // grows.
    for (size_t i = 0; i < 263; ++i)
        unpacked->push_back((*unpacked)[unpacked->size() - 4096]);
    for (size_t i = 0; i < 2; ++i)
        unpacked->push_back((*unpacked)[unpacked->size() - 256]);
    return m2_file(s.bytes(), *unpacked);
}

// Method 2 "abcabcabc" whose stream ends exactly at the last chunk's end:
// a run of literals is added until the end's bit would start a byte of its own.
Bytes m2_without_last_bit(Bytes* unpacked)
{
    // Each added literal moves the bit position on by one, so one of eight tries in a row must fit
    // and the loop ends. Without any, the bits are 2 + 3 + 5 + 1 + 4 = 15; one 'x' makes 16, which
    // fills two bytes.
    for (size_t extra = 0;; ++extra) {
        Stream2 s = m2_abc();
        *unpacked = kAbc;
        for (size_t i = 0; i < extra; ++i) {
            s.bits(0, 1).byte('x');
            unpacked->push_back('x');
        }
        // Written out here because end_chunk would also add the bit this stream has to lack.
        s.bits(0b1111, 4).byte(0);
        // The bit is tried on a copy, so the stream that is returned stays without it.
        Stream2 with_bit = s;
        with_bit.bits(0, 1);
        if (with_bit.bytes().size() > s.bytes().size())
            return m2_file(s.bytes(), *unpacked);
    }
}

// Method 1 whose last word is cut to its first byte, which holds every bit
// still to be read.
Bytes m1_half_last_word()
{
    Stream1 s;
    s.bits(0, 2).table(kFour).table(kFour).table(kFour).bits(2, 16);
    s.value(kFour, 3).literals(text_bytes("abc")).value(kFour, 2).value(kFour, 4).value(kFour, 0);
    Bytes packed = s.bytes();
    // The byte goes before the header is made, so the packed length and CRC agree with the
    // shortened data. The file therefore passes the header checks, and the decoder itself has to
    // notice the half word.
    packed.pop_back();
    return m1_file(packed);
}

// One row serves two tests: our decoder is held to `result`, the reference program to
// `ancient_takes`. In the table the flag is true exactly where the result is RNC_OK, and a new row
// should keep to that.
struct StreamCase {
    // Printed when a check fails, as the only clue to the row.
    const char* what;
    std::function<Bytes(Bytes* unpacked)> make;  // the file; *unpacked what it stands for
    int result;
    bool ancient_takes;
};

// Lets a case set the expected bytes and return its file in a single expression.
Bytes keep(Bytes* unpacked, const Bytes& value, const Bytes& file)
{
    *unpacked = value;
    return file;
}

std::vector<StreamCase> stream_cases()
{
    // Three codes of 2 bits leave a quarter of the code space unassigned, which is accepted as
    // long as the stream never uses that part.
    const std::vector<unsigned> three = {2, 2, 2};
    const std::vector<unsigned> seventeen(17, 5);
    return {
        // The header.
        {"fewer bytes than a header", [](Bytes* u) { return keep(u, kAbc, Bytes{'R', 'N', 'C', 1}); }, RNC_NOT_RNC, false},
        {"lower-case signature",
         [](Bytes* u) { return keep(u, kAbc, with_header_byte(m1_file(m1_abc(kFour, kFour, kFour)), 0, 'r')); },
         RNC_NOT_RNC, false},
        {"method 0", [](Bytes* u) { return keep(u, kAbc, with_header_byte(m1_file(m1_abc(kFour, kFour, kFour)), 3, 0)); },
         RNC_UNKNOWN_METHOD, false},
        {"method 3", [](Bytes* u) { return keep(u, kAbc, with_header_byte(m1_file(m1_abc(kFour, kFour, kFour)), 3, 3)); },
         RNC_UNKNOWN_METHOD, false},
        {"unpacked length 0",
         [](Bytes* u) {
             // The header is built for the nine bytes and then altered, so just the length field
             // is at odds with the stream.
             RncHeader h = rnc_streams::header_for(1, kAbc);
             h.unpacked_length = 0;
             return keep(u, Bytes(), rnc_streams::file(h, m1_abc(kFour, kFour, kFour)));
         },
         RNC_EMPTY, false},
        {"unpacked length above 1 GiB",
         [](Bytes* u) {
             RncHeader h = rnc_streams::header_for(1, kAbc);
             h.unpacked_length = RNC_MAX_UNPACKED + 1;
             // 131072 packed bytes at 16,384 to one would allow 2 GiB, so the ratio limit can't be
             // what refuses this file; only the absolute limit can.
             return keep(u, kAbc, rnc_streams::file(h, Bytes(1u << 17, 0)));
         },
         RNC_TOO_LARGE, false},
        {"unpacked length more than 16,384 per packed byte",
         [](Bytes* u) {
             RncHeader h = rnc_streams::header_for(1, kAbc);
             // One more than 16 packed bytes may stand for: 16 * 16384 + 1 = 262145.
             h.unpacked_length = 16 * RNC_MAX_RATIO + 1;
             return keep(u, kAbc, rnc_streams::file(h, Bytes(16, 0)));
         },
         RNC_IMPLAUSIBLE_LENGTH, false},
        {"packed length past the end of the file",
         [](Bytes* u) {
             Bytes f = m1_file(m1_abc(kFour, kFour, kFour));
             // Cut after the header was made, so the header promises one byte more than the file
             // has.
             f.pop_back();
             return keep(u, kAbc, f);
         },
         RNC_TRUNCATED, false},
        {"packed CRC wrong",
         [](Bytes* u) { return keep(u, kAbc, with_header_byte(m1_file(m1_abc(kFour, kFour, kFour)), 15, 0x5A)); },
         RNC_PACKED_CRC, false},
        {"the two CRCs swapped",
         [](Bytes* u) {
             Bytes f = m1_file(m1_abc(kFour, kFour, kFour));
             // The unpacked CRC is at bytes 12 and 13 and the packed one at 14 and 15. With both
             // wrong, the result shows that the packed CRC is checked first.
             std::swap(f[12], f[14]);
             std::swap(f[13], f[15]);
             return keep(u, kAbc, f);
         },
         RNC_PACKED_CRC, false},
        {"unpacked CRC wrong",
         [](Bytes* u) { return keep(u, kAbc, with_header_byte(m1_file(m1_abc(kFour, kFour, kFour)), 13, 0x5A)); },
         RNC_UNPACKED_CRC, false},
        {"bytes after the packed length are ignored",
         [](Bytes* u) { return keep(u, kAbc, pixfmt::concat({m1_file(m1_abc(kFour, kFour, kFour)), Bytes(7, 0xEE)})); },
         RNC_OK, true},
        {"bytes inside the packed length after the stream are ignored",
         [](Bytes* u) { return keep(u, kAbc, m1_file(pixfmt::concat({m1_abc(kFour, kFour, kFour), Bytes(6, 0xEE)}))); },
         RNC_OK, true},
        {"leeway and method 1 chunk count are not used",
         [](Bytes* u) {
             // The last argument sets the chunk count to 0. Method 1 takes that, while the same
             // count is refused for method 2 further down.
             RncHeader h = rnc_streams::header_for(1, kAbc, 0);
             h.leeway = 255;
             return keep(u, kAbc, rnc_streams::file(h, m1_abc(kFour, kFour, kFour)));
         },
         RNC_OK, true},
        // Method 1.
        {"method 1", [](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(kFour, kFour, kFour))); }, RNC_OK, true},
        {"method 1, flag bits 1", [](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(kFour, kFour, kFour, 1))); }, RNC_OK, true},
        {"method 1, flag bits 2", [](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(kFour, kFour, kFour, 2))); }, RNC_OK, true},
        {"method 1, flag bits 3", [](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(kFour, kFour, kFour, 3))); }, RNC_OK, true},
        {"method 1, incomplete codes", [three](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(three, three, kFour))); },
         RNC_OK, true},
        {"method 1, a 17-entry table",
         [seventeen](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc(seventeen, kFour, kFour))); }, RNC_OK, true},
        {"method 1, empty tables that are never read",
         [](Bytes* u) {
             Stream1 s;
             // With a single run there is no match after it, so neither the offset nor the length
             // table is consulted and both may be empty.
             s.bits(0, 2).table(kFour).table({}).table({}).bits(1, 16).value(kFour, 3).literals(text_bytes("abc"));
             return keep(u, text_bytes("abc"), m1_file(s.bytes(), text_bytes("abc")));
         },
         RNC_OK, true},
        {"method 1, the largest run, offset and length", [](Bytes* u) { return m1_extremes(u); }, RNC_OK, true},
        {"method 1, an over-subscribed table",
         [](Bytes* u) { return keep(u, kAbc, m1_file(m1_abc({1, 1, 1}, kFour, kFour))); }, RNC_BAD_TABLE, false},
        {"method 1, a code the table does not assign",
         [](Bytes* u) {
             Stream1 s;
             // The only code is a single 0 bit, so the 1 that follows the count matches nothing.
             // The 32 zero bits behind it make sure the stream doesn't run out first, which would
             // give another result.
             s.bits(0, 2).table({1}).table(kFour).table(kFour).bits(1, 16).bits(1, 1).bits(0, 32);
             return keep(u, kAbc, m1_file(s.bytes()));
         },
         RNC_BAD_CODE, false},
        {"method 1, a match before the start",
         [](Bytes* u) {
             Stream1 s;
             s.bits(0, 2).table(kFour).table(kFour).table(kFour).bits(2, 16);
             // The offset value 3 means 4 back, but only 3 bytes have been written.
             s.value(kFour, 3).literals(text_bytes("abc")).value(kFour, 3).value(kFour, 4).value(kFour, 0);
             return keep(u, kAbc, m1_file(s.bytes()));
         },
         RNC_MATCH_BEFORE_START, false},
        {"method 1, a match past the unpacked length",
         [](Bytes* u) {
             // The header promises 8 bytes, while 3 literals and a match of 6 make 9.
             const Bytes eight(kAbc.begin(), kAbc.end() - 1);
             return keep(u, eight, m1_file(m1_abc(kFour, kFour, kFour), eight));
         },
         RNC_OUTPUT_OVERRUN, false},
        {"method 1, a literal run past the packed data",
         [](Bytes* u) {
             Stream1 s;
             s.bits(0, 2).table(kFour).table(kFour).table(kFour).bits(1, 16).value(kFour, 7).literals(text_bytes("abc"));
             // A run of 7 is announced and 3 bytes are there. The unpacked length is 7 as well, so
             // the run fits the output and only the missing input can stop it.
             const Bytes seven = text_bytes("abcdefg");
             return keep(u, seven, m1_file(s.bytes(), seven));
         },
         RNC_STREAM_ENDED, false},
        {"method 1, the stream runs out",
         [](Bytes* u) {
             Stream1 s;
             // The stream breaks off where the table of lengths should begin.
             s.bits(0, 2).table(kFour).table(kFour);
             return keep(u, kAbc, m1_file(s.bytes()));
         },
         RNC_STREAM_ENDED, false},
        {"method 1, last word cut to the byte that holds the bits left", [](Bytes* u) {
             return keep(u, kAbc, m1_half_last_word()); }, RNC_STREAM_ENDED, false},
        // Method 2.
        {"method 2", [](Bytes* u) { Stream2 s = m2_abc(); return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes())); }, RNC_OK,
         true},
        {"method 2, flag bits set",
         [](Bytes* u) { Stream2 s = m2_abc(3); return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes())); }, RNC_OK, true},
        {"method 2, the bit after the last chunk set",
         [](Bytes* u) { Stream2 s = m2_abc(); return keep(u, kAbc, m2_file(end_chunk(s, 1).bytes())); }, RNC_OK, true},
        {"method 2, two chunks, the second empty",
         [](Bytes* u) {
             Stream2 s = m2_abc();
             // The second chunk consists of its end alone, which is valid because both the bit and
             // the header's count announce it.
             end_chunk(s, 1);
             return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes(), kAbc, 2));
         },
         RNC_OK, true},
        {"method 2, the largest offsets, lengths and literal run", [](Bytes* u) { return m2_extremes(u); }, RNC_OK, true},
        {"method 2, no bit after the last chunk's end", [](Bytes* u) { return m2_without_last_bit(u); }, RNC_STREAM_ENDED,
         false},
        {"method 2, fewer chunks than the header's count",
         [](Bytes* u) { Stream2 s = m2_abc(); return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes(), kAbc, 2)); },
         RNC_CHUNK_COUNT, false},
        {"method 2, more chunks than the header's count",
         [](Bytes* u) {
             Stream2 s;
             s.bits(0, 2).bits(0, 1).byte('a');
             // The first end says that more follows, but the header counts one chunk. That bit
             // alone does no harm, as an earlier case shows; here the unpacked length is not
             // reached within the counted chunk either.
             end_chunk(s, 1).bits(0, 1).byte('b');
             const Bytes ab = text_bytes("ab");
             return keep(u, ab, m2_file(end_chunk(s, 0).bytes(), ab, 1));
         },
         RNC_CHUNK_COUNT, false},
        {"method 2, a chunk count of 0",
         [](Bytes* u) { Stream2 s = m2_abc(); return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes(), kAbc, 0)); },
         RNC_CHUNK_COUNT, false},
        {"method 2, a chunk end that says none follows before the count",
         [](Bytes* u) {
             Stream2 s = m2_abc();
             // A 0 bit after the first chunk contradicts the count of 2, and the stream is refused
             // although a second chunk end does follow.
             end_chunk(s, 0);
             return keep(u, kAbc, m2_file(end_chunk(s, 0).bytes(), kAbc, 2));
         },
         RNC_CHUNK_COUNT, false},
        {"method 2, a match before the start",
         [](Bytes* u) {
             Stream2 s;
             s.bits(0, 2).bits(0, 1).byte('a').bits(0b110, 3).byte(1);  // 2 from 2 back
             return keep(u, text_bytes("aaa"), m2_file(end_chunk(s, 0).bytes(), text_bytes("aaa")));
         },
         RNC_MATCH_BEFORE_START, false},
        {"method 2, a match past the unpacked length",
         [](Bytes* u) {
             const Bytes eight(kAbc.begin(), kAbc.end() - 1);
             Stream2 s = m2_abc();
             return keep(u, eight, m2_file(end_chunk(s, 0).bytes(), eight));
         },
         RNC_OUTPUT_OVERRUN, false},
        {"method 2, a literal run past the packed data",
         [](Bytes* u) {
             Stream2 s;
             // The 4-bit number 0 means 12 literals, of which 5 are present. The expected length
             // of 12 leaves room for the whole run, so the input is what ends.
             s.bits(0, 2).bits(0b10111, 5).bits(0, 4).literals(text_bytes("abcde"));
             const Bytes twelve(12, 'a');
             return keep(u, twelve, m2_file(s.bytes(), twelve));
         },
         RNC_STREAM_ENDED, false},
        {"method 2, the stream runs out",
         [](Bytes* u) {
             Stream2 s = m2_abc();
             // All nine bytes can be decoded, yet the chunk is never closed. A full output does
             // not make up for a missing end.
             return keep(u, kAbc, m2_file(s.bytes()));
         },
         RNC_STREAM_ENDED, false},
    };
}

}  // namespace

TEST(RncCrc, CheckValue)
{
    const Bytes check = text_bytes("123456789");
    // 0xBB3D is the well-known check value of this CRC-16 for the digits 1 to 9. Over no bytes the
    // result is the starting value, 0.
    EXPECT_EQ(rnc_crc16(check.data(), check.size()), 0xBB3D);
    EXPECT_EQ(rnc_crc16(check.data(), 0), 0);
    // In pieces, across the eight-byte steps.
    const uint16_t first = rnc_crc16(check.data(), 5);
    // The third argument carries on from an earlier sum, so a buffer may be summed in order, piece
    // by piece.
    EXPECT_EQ(rnc_crc16(check.data() + 5, 4, first), 0xBB3D);
}

// Pieces summed apart and combined give the whole buffer's CRC, whatever
// the split (empty pieces too, and pieces longer than the powers of two).
TEST(RncCrc, PiecesCombined)
{
    Bytes data(100003);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    const uint16_t whole = rnc_crc16(data.data(), data.size());
    // The first and last splits leave one piece empty. A split at 1 leaves 100002 bytes for the
    // second piece, more than 65536.
    for (size_t split : {size_t{0}, size_t{1}, size_t{5}, size_t{4096}, size_t{65537}, data.size() - 1, data.size()}) {
        const uint16_t a = rnc_crc16(data.data(), split);
        const uint16_t b = rnc_crc16(data.data() + split, data.size() - split);
        // Both pieces are summed from 0, and the combining step needs the length of the second one
        // to move the first sum past it.
        EXPECT_EQ(rnc_crc16_combine(a, b, data.size() - split), whole) << "split at " << split;
    }
    EXPECT_EQ(rnc_crc16_combine(rnc_crc16(data.data(), 5), rnc_crc16(data.data() + 5, 4), 4),
              rnc_crc16(data.data(), 9));
}

TEST(RncUnpack, EveryResultCodeFromAHandMadeStream)
{
    for (const StreamCase& c : stream_cases()) {
        Bytes unpacked;
        const Bytes file = c.make(&unpacked);
        // Not empty beforehand, so a failing call that leaves the old contents in place is caught
        // below.
        Bytes out = {1, 2, 3};
        EXPECT_EQ(rnc_unpack(file.data(), file.size(), &out), c.result) << c.what;
        if (c.result == RNC_OK)
            EXPECT_EQ(out, unpacked) << c.what;
        else
            EXPECT_TRUE(out.empty()) << c.what;
    }
}

// The reference decoder takes exactly the streams we take (RNC_OK), and
// refuses the others.
TEST(RncUnpack, AncientAgreesOnEveryHandMadeStream)
{
    if (kAncient.empty())
        GTEST_SKIP() << "ancient is not installed (apt-get install ancient)";
    for (const StreamCase& c : stream_cases()) {
        Bytes unpacked;
        const Bytes file = c.make(&unpacked);
        // The file to compare with gets one byte instead of none. This affects only the case with
        // length 0, where a refusal is expected anyway.
        if (unpacked.empty())
            unpacked = {0};
        EXPECT_EQ(ancient_takes(file, unpacked), c.ancient_takes) << c.what;
    }
}

TEST(RncUnpack, IntoABufferThatIsTooSmall)
{
    const Bytes file = m1_file(m1_abc(kFour, kFour, kFour));
    // One byte short of the nine needed. The filler shows that the refusal comes before anything
    // is written.
    Bytes out(8, 0x77);
    EXPECT_EQ(rnc_unpack_to(file.data(), file.size(), out.data(), out.size()), RNC_BUFFER_TOO_SMALL);
    EXPECT_EQ(out, Bytes(8, 0x77));
    // Three bytes more than needed: they must keep the filler, so the unpacking writes just the
    // nine bytes and not the whole buffer.
    out.resize(12, 0x77);
    EXPECT_EQ(rnc_unpack_to(file.data(), file.size(), out.data(), out.size()), RNC_OK);
    EXPECT_EQ(out, pixfmt::concat({kAbc, Bytes(3, 0x77)}));
}

TEST(RncPack, RefusesWhatItCannotPack)
{
    Bytes out = {1};
    const unsigned char byte = 5;
    EXPECT_EQ(rnc_pack(&byte, 0, 1, &out), RNC_EMPTY);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rnc_pack(&byte, 0, 2, &out), RNC_EMPTY);
    EXPECT_EQ(rnc_pack(&byte, 1, 3, &out), RNC_UNKNOWN_METHOD);
    // The size claims more than 1 GiB, but only one byte is behind the pointer. The refusal must
    // therefore come from the size alone, before the data is read.
    EXPECT_EQ(rnc_pack(&byte, size_t{RNC_MAX_UNPACKED} + 1, 1, &out), RNC_TOO_LARGE);
    EXPECT_TRUE(out.empty());
}

// The first bytes alone, by both methods: exactly the whole unpacking's
// start (all of it when more are asked for), with the packed CRC still
// checked first.
TEST(RncUnpack, OnlyTheFirstBytes)
{
    Bytes data;
    // The product wraps at 32 bits. A shift by 29 leaves values from 0 to 7, which repeat often;
    // every seventh byte is shifted by 24 and can take any value, so matches and literals are
    // mixed.
    for (uint32_t i = 0; i < 200000; ++i)
        data.push_back(static_cast<unsigned char>((i * 2654435761u) >> (i % 7 == 0 ? 24 : 29)));
    for (const int method : {1, 2}) {
        Bytes file;
        ASSERT_EQ(rnc_pack(data.data(), data.size(), method, &file), RNC_OK);
        // The counts run from a single byte to 9 more than there are; the last one must give the
        // whole data and still succeed.
        for (const size_t count : {size_t{1}, size_t{2}, size_t{4000}, data.size() - 1, data.size(), data.size() + 9}) {
            Bytes head;
            EXPECT_EQ(rnc_unpack_head(file.data(), file.size(), count, &head), RNC_OK) << method << " " << count;
            EXPECT_TRUE(head == Bytes(data.begin(), data.begin() + long(std::min(count, data.size()))))
                << method << " " << count;
        }
        // One flipped bit in the packed data after the header. Even a request for 2 bytes must
        // notice it, because the CRC covers all the packed bytes and not just those needed for the
        // start.
        file[RNC_HEADER_SIZE + 3] ^= 0x10;
        Bytes head(3, 1);
        EXPECT_EQ(rnc_unpack_head(file.data(), file.size(), 2, &head), RNC_PACKED_CRC) << method;
        EXPECT_TRUE(head.empty());
    }
}
