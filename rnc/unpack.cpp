#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "rnc/chunk.h"
#include "rnc/codec.h"

// The decoding loop's helpers are inlined where the compiler allows it.
#if defined(__GNUC__)
#define RNC_HOT inline __attribute__((always_inline))
#else
#define RNC_HOT inline
#endif

namespace {

// The output and where the next byte goes. Every run and match is bounded
// against what is left before it is copied. An output held in a vector
// grows as it is decoded, up to the unpacked length, so that a header that
// claims more than its stream makes costs no memory.
// What holds an output that grows: a vector of either kind.
struct Store {
    virtual ~Store() = default;
    // Sized to `n` bytes: their start, or null when memory ran out.
    virtual unsigned char* resize(size_t n) = 0;
};

template <class Vector>
struct VectorStore final : Store {
    explicit VectorStore(Vector* v) : vector(v) {}
    unsigned char* resize(size_t n) override
    {
        try {
            vector->resize(n);
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
        return vector->data();
    }
    Vector* vector;
};

struct Output {
    unsigned char* data;
    size_t size;             // bytes that may be written at `data` now
    size_t limit;            // the unpacked length
    Store* store = nullptr;  // what holds `data` when it may grow
    size_t pos = 0;
    size_t want = SIZE_MAX;  // below `limit`: decoding stops once this many bytes are out

    size_t room() const { return limit - pos; }

    // Whether the bytes wanted, fewer than all, are out: the rest is not decoded.
    bool enough() const { return want < limit && pos >= want; }

    // Room for `n` more bytes (n <= room()); false when memory ran out.
    RNC_HOT bool make_room(size_t n) { return n <= size - pos || grow(n); }

    bool grow(size_t n)
    {
        if (store == nullptr)
            return false;
        size_t next = size < limit / 2 ? size * 2 : limit;
        if (next < pos + n)
            next = pos + n;
        unsigned char* grown = store->resize(next);
        if (grown == nullptr)
            return false;
        data = grown;
        size = next;
        return true;
    }

    // `run` literal bytes from the packed stream at *at, which ends at `end`.
    int copy_literals(const unsigned char* packed, size_t end, size_t* at, size_t run)
    {
        if (run > end - *at)
            return RNC_STREAM_ENDED;
        if (run > room())
            return RNC_OUTPUT_OVERRUN;
        if (!make_room(run))
            return RNC_NO_MEMORY;
        memcpy(data + pos, packed + *at, run);
        pos += run;
        *at += run;
        return RNC_OK;
    }

    // A match of `length` bytes from `offset` back; the caller has checked
    // both bounds. Overlapping matches repeat their start (offset < length).
    void copy_match(size_t offset, size_t length)
    {
        unsigned char* d = data + pos;
        const unsigned char* s = d - offset;
        pos += length;
        if (offset >= 8 && length <= 16 && size - (d - data) >= 16) {
            // Eight bytes at a time read only bytes at least eight back,
            // all written before; the slack past `length` is rewritten later.
            memcpy(d, s, 8);
            memcpy(d + 8, s + 8, 8);
        } else if (offset >= length) {
            memcpy(d, s, length);
        } else if (offset == 1) {
            memset(d, *s, length);
        } else {
            for (size_t i = 0; i < length; ++i)
                d[i] = s[i];
        }
    }
};

// ---- Method 1 -------------------------------------------------------------

// Bits from 16-bit little-endian words, least significant first. The format
// reads a word only when it needs a bit and has none (and literal bytes from
// right after the last word that lent one); this reader loads ahead into a
// 64-bit buffer and gives back the whole words it has not used when literal
// bytes are taken. Words past the end read as 0, and `overran` tells
// whether a bit of them has been used.
struct WordBits {
    const unsigned char* data;
    size_t end;
    size_t pos = 0;  // next byte to load; may pass `end` by words of zeros
    uint64_t buf = 0;
    unsigned count = 0;

    void refill()
    {
        if (count > 48)
            return;
        if (pos <= end && end - pos >= 8) {
            // As many whole words as fit, from one 8-byte load.
            uint64_t ahead;
            memcpy(&ahead, data + pos, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            ahead = __builtin_bswap64(ahead);
#endif
            const unsigned words = (64 - count) / 16;
            if (words < 4)
                ahead &= (uint64_t{1} << (16 * words)) - 1;
            buf |= ahead << count;
            count += 16 * words;
            pos += 2 * words;
            return;
        }
        while (count <= 48) {
            uint64_t word = 0;
            if (pos + 2 <= end)
                word = data[pos] | (unsigned(data[pos + 1]) << 8);
            else if (pos < end)
                word = data[pos];
            buf |= word << count;
            count += 16;
            pos += 2;
        }
    }
    uint32_t peek(unsigned n) const
    {
        return static_cast<uint32_t>(buf & ((uint64_t{1} << n) - 1));
    }
    void skip(unsigned n)
    {
        buf >>= n;
        count -= n;
    }
    uint32_t take(unsigned n)
    {
        const uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // The byte position of the format's reader: after the last word used.
    size_t byte_pos() const
    {
        return pos - 2 * (count / 16);
    }
    bool overran() const
    {
        return byte_pos() > end;
    }
    // Back to the format's byte position, with the bits left in its word.
    void to_byte_pos()
    {
        const unsigned words = count / 16;
        pos -= 2 * words;
        count -= 16 * words;
        buf &= (uint64_t{1} << count) - 1;
    }
};

constexpr unsigned kFastBits = 10;
constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxSymbols = 31;

// A canonical code: by length, then by symbol; codes are read most
// significant bit first. `fast` maps the next kFastBits bits as they stand in
// the bit buffer (first bit lowest) to (symbol << 4) | length; 0 sends the
// decoder to the bit-by-bit walk over `count` and `sorted`.
struct Table {
    uint16_t fast[1u << kFastBits];
    uint16_t count[kMaxCodeLength + 1];
    uint8_t sorted[kMaxSymbols];
};

unsigned reverse_bits(unsigned code, unsigned length)
{
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// 5 bits of entry count, then 4 bits of code length per symbol.
int read_table(WordBits& bits, Table& t)
{
    bits.refill();
    const unsigned n = bits.take(5);
    uint8_t lengths[kMaxSymbols];
    for (unsigned i = 0; i < n; ++i) {
        if (bits.count < 4)
            bits.refill();
        lengths[i] = static_cast<uint8_t>(bits.take(4));
    }
    memset(t.count, 0, sizeof t.count);
    for (unsigned i = 0; i < n; ++i)
        ++t.count[lengths[i]];
    t.count[0] = 0;
    // An incomplete code is taken; one with more codes than room is not.
    uint32_t room = 1;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        room <<= 1;
        if (t.count[len] > room)
            return RNC_BAD_TABLE;
        room -= t.count[len];
    }
    uint16_t offset[kMaxCodeLength + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        offset[len + 1] = static_cast<uint16_t>(offset[len] + t.count[len]);
    unsigned next_code[kMaxCodeLength + 1] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + t.count[len - 1]) << 1;
        next_code[len] = code;
    }
    memset(t.fast, 0, sizeof t.fast);
    for (unsigned s = 0; s < n; ++s) {
        const unsigned len = lengths[s];
        if (len == 0)
            continue;
        t.sorted[offset[len]++] = static_cast<uint8_t>(s);
        const unsigned c = next_code[len]++;
        if (len <= kFastBits) {
            const unsigned r = reverse_bits(c, len);
            for (unsigned j = r; j < (1u << kFastBits); j += 1u << len)
                t.fast[j] = static_cast<uint16_t>((s << 4) | len);
        }
    }
    return RNC_OK;
}

// The symbol of the next code; the buffer holds at least 15 bits.
RNC_HOT int decode_symbol(WordBits& bits, const Table& t, unsigned* symbol)
{
    const unsigned e = t.fast[bits.peek(kFastBits)];
    if (e != 0) {
        bits.skip(e & 15);
        *symbol = e >> 4;
        return RNC_OK;
    }
    const uint32_t ahead = bits.peek(kMaxCodeLength);
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        code |= (ahead >> (len - 1)) & 1;
        const int n = t.count[len];
        if (code - n < first) {
            bits.skip(len);
            *symbol = t.sorted[index + code - first];
            return RNC_OK;
        }
        index += n;
        first = (first + n) << 1;
        code <<= 1;
    }
    return RNC_BAD_CODE;
}

// Symbol s stands for 0, 1, or 2^(s-1) plus s-1 more bits.
RNC_HOT int decode_value(WordBits& bits, const Table& t, uint32_t* value)
{
    bits.refill();
    unsigned s = 0;
    if (const int r = decode_symbol(bits, t, &s))
        return r;
    *value = s < 2 ? s : (uint32_t{1} << (s - 1)) | bits.take(s - 1);
    return RNC_OK;
}

// One chunk: its three tables, its pair count, and the pairs.
struct Tables {
    Table runs, offsets, lengths;
};

RNC_HOT int decode_chunk1(const unsigned char* packed, WordBits& bits, Tables& tables, Output& out)
{
    Table& runs = tables.runs;
    Table& offsets = tables.offsets;
    Table& lengths = tables.lengths;
    // Running out explains whatever else the zeros past the end seem to say.
    const auto fail = [&bits](int r) { return bits.overran() ? RNC_STREAM_ENDED : r; };
    for (Table* t : {&runs, &offsets, &lengths})
        if (const int r = read_table(bits, *t))
            return fail(r);
    bits.refill();
    const uint32_t pairs = bits.take(16);
    if (bits.overran())
        return RNC_STREAM_ENDED;
    for (uint32_t i = 0; i < pairs; ++i) {
        uint32_t run = 0;
        if (const int r = decode_value(bits, runs, &run))
            return fail(r);
        if (bits.overran())
            return RNC_STREAM_ENDED;
        if (run > 0) {
            bits.to_byte_pos();
            if (const int r = out.copy_literals(packed, bits.end, &bits.pos, run))
                return r;
            if (out.enough())
                return RNC_OK;
        }
        if (i + 1 == pairs)
            break;
        uint32_t offset = 0, length = 0;
        if (const int r = decode_value(bits, offsets, &offset))
            return fail(r);
        if (const int r = decode_value(bits, lengths, &length))
            return fail(r);
        if (bits.overran())
            return RNC_STREAM_ENDED;
        if (size_t{offset} + 1 > out.pos)
            return RNC_MATCH_BEFORE_START;
        if (size_t{length} + 2 > out.room())
            return RNC_OUTPUT_OVERRUN;
        if (!out.make_room(size_t{length} + 2))
            return RNC_NO_MEMORY;
        out.copy_match(size_t{offset} + 1, size_t{length} + 2);
        if (out.enough())
            return RNC_OK;
    }
    return RNC_OK;
}

// The reader is copied into a local for the chunk: the output's stores,
// through unsigned char, could otherwise alias it, and its fields would be
// read again from memory after every copy.
int unpack_chunk1(const unsigned char* packed, WordBits& bits, Tables& tables, Output& out)
{
    WordBits local = bits;
    const int r = decode_chunk1(packed, local, tables, out);
    bits = local;
    return r;
}

int unpack_method1(const unsigned char* packed, size_t packed_size, Output& out)
{
    WordBits bits{packed, packed_size};
    bits.refill();
    bits.skip(2);  // flag bits, not used by the decoding
    Tables tables;
    while (out.room() > 0) {
        if (const int r = unpack_chunk1(packed, bits, tables, out))
            return r;
        if (out.enough())
            return RNC_OK;
    }
    return RNC_OK;
}

// ---- Method 2 -------------------------------------------------------------

// Bits from bytes, most significant first, a byte read only when a bit is
// needed and none is left; whole bytes (literals, offsets) come from the
// stream in between. Reads past the end give 0 and set `ended`.
struct ByteBits {
    const unsigned char* data;
    size_t end;
    size_t pos = 0;
    unsigned byte = 0;
    unsigned count = 0;
    bool ended = false;

    unsigned bit()
    {
        if (count == 0) {
            if (pos >= end) {
                ended = true;
                return 0;
            }
            byte = data[pos++];
            count = 8;
        }
        --count;
        return (byte >> count) & 1;
    }
    unsigned bits(unsigned n)
    {
        unsigned v = 0;
        while (n-- > 0)
            v = (v << 1) | bit();
        return v;
    }
    unsigned next_byte()
    {
        if (pos >= end) {
            ended = true;
            return 0;
        }
        return data[pos++];
    }
};

// Offsets 1..4096: a high part 0..15 from bits, then a byte.
size_t read_offset(ByteBits& in)
{
    unsigned high = 0;
    if (in.bit()) {
        const unsigned x = in.bit();
        if (!in.bit()) {
            high = x ? 1 : 2 + in.bit();
        } else {
            const unsigned base = 4 + 2 * x + in.bit();
            high = in.bit() ? base : 2 * base + in.bit();
        }
    }
    return high * 256 + in.next_byte() + 1;
}

int unpack_method2(const unsigned char* packed, size_t packed_size, unsigned chunks, Output& out)
{
    if (chunks == 0)
        return RNC_CHUNK_COUNT;
    ByteBits in{packed, packed_size};
    in.bits(2);  // flag bits, ignored
    unsigned chunks_ended = 0;
    for (;;) {
        size_t length = 0, offset = 0;
        if (!in.bit()) {
            const unsigned char literal = static_cast<unsigned char>(in.next_byte());
            if (in.ended)
                return RNC_STREAM_ENDED;
            if (out.room() < 1)
                return RNC_OUTPUT_OVERRUN;
            if (!out.make_room(1))
                return RNC_NO_MEMORY;
            out.data[out.pos++] = literal;
            if (out.enough())
                return RNC_OK;
            continue;
        }
        if (!in.bit()) {
            const unsigned x = in.bit();
            if (!in.bit()) {
                length = 4 + x;
            } else {
                const unsigned y = in.bit();
                if (x && y) {
                    const size_t run = (in.bits(4) + 3) * 4;
                    if (in.ended)
                        return RNC_STREAM_ENDED;
                    if (const int r = out.copy_literals(packed, in.end, &in.pos, run))
                        return r;
                    if (out.enough())
                        return RNC_OK;
                    continue;
                }
                length = 6 + 2 * x + y;
            }
            offset = read_offset(in);
        } else if (!in.bit()) {
            length = 2;
            offset = in.next_byte() + 1;
        } else if (!in.bit()) {
            length = 3;
            offset = read_offset(in);
        } else {
            const unsigned b = in.next_byte();
            if (b == 0) {
                // End of a chunk, then a bit: 1 when another follows.
                const unsigned more = in.bit();
                if (in.ended)
                    return RNC_STREAM_ENDED;
                if (++chunks_ended == chunks)
                    break;
                if (!more)
                    return RNC_CHUNK_COUNT;
                continue;
            }
            length = b + 8;
            offset = read_offset(in);
        }
        if (in.ended)
            return RNC_STREAM_ENDED;
        if (offset > out.pos)
            return RNC_MATCH_BEFORE_START;
        if (length > out.room())
            return RNC_OUTPUT_OVERRUN;
        if (!out.make_room(length))
            return RNC_NO_MEMORY;
        out.copy_match(offset, length);
        if (out.enough())
            return RNC_OK;
    }
    return out.room() == 0 ? RNC_OK : RNC_CHUNK_COUNT;
}

}  // namespace

namespace {

// The stream after a header that has been read and bounded.
int unpack_checked(const unsigned char* data, const RncHeader& h, Output& o)
{
    const unsigned char* packed = data + RNC_HEADER_SIZE;
    const int r = h.method == 1 ? unpack_method1(packed, h.packed_length, o)
                                : unpack_method2(packed, h.packed_length, h.chunks, o);
    if (r != RNC_OK || o.enough())
        return r;
    return rnc_crc16(o.data, h.unpacked_length) == h.unpacked_crc ? RNC_OK : RNC_UNPACKED_CRC;
}

// The first size an output that grows is given: a few times the packed
// bytes, as most files pack, within the unpacked length.
size_t first_output_size(const RncHeader& h)
{
    const uint64_t guess = uint64_t{h.packed_length} * 8 + (64u << 10);
    return guess < h.unpacked_length ? size_t(guess) : size_t{h.unpacked_length};
}

bool packed_crc_holds(const unsigned char* data, const RncHeader& h)
{
    return rnc_crc16(data + RNC_HEADER_SIZE, h.packed_length) == h.packed_crc;
}

}  // namespace

int rnc_unpack_to(const unsigned char* data, size_t size, unsigned char* out, size_t out_size)
{
    RncHeader h;
    if (const int r = rnc_read_header(data, size, &h))
        return r;
    if (out_size < h.unpacked_length)
        return RNC_BUFFER_TOO_SMALL;
    if (!packed_crc_holds(data, h))
        return RNC_PACKED_CRC;
    Output o{out, h.unpacked_length, h.unpacked_length};
    return unpack_checked(data, h, o);
}

namespace {

// `want`: the bytes wanted, SIZE_MAX for all.
template <class Vector>
int unpack_growing(const unsigned char* data, size_t size, Vector* out, size_t want = SIZE_MAX)
{
    out->clear();
    RncHeader h;
    if (const int r = rnc_read_header(data, size, &h))
        return r;
    // A file whose packed bytes are not what its header says takes no memory.
    if (!packed_crc_holds(data, h))
        return RNC_PACKED_CRC;
    VectorStore<Vector> store(out);
    Output o{nullptr, 0, h.unpacked_length, &store};
    o.want = want;
    if (!o.grow(std::max(std::min(first_output_size(h), want), size_t{1})))
        return RNC_NO_MEMORY;
    const int r = unpack_checked(data, h, o);
    if (r != RNC_OK) {
        out->clear();
        out->shrink_to_fit();
        return r;
    }
    out->resize(std::min(size_t{h.unpacked_length}, want));
    return r;
}

}  // namespace

int rnc_unpack(const unsigned char* data, size_t size, std::vector<unsigned char>* out)
{
    return unpack_growing(data, size, out);
}

int rnc_unpack(const unsigned char* data, size_t size, ByteBuffer* out)
{
    return unpack_growing(data, size, out);
}

int rnc_unpack_head(const unsigned char* data, size_t size, size_t count, std::vector<unsigned char>* out)
{
    return unpack_growing(data, size, out, count);
}

bool rnc_chunk1_unpacks_to(const unsigned char* stream, size_t stream_size, const RncChunkPlace& from,
                           const RncChunkPlace& to, const unsigned char* data, size_t window,
                           std::vector<unsigned char>* work)
{
    if (from.out > to.out || window > from.out || from.byte > stream_size || from.bits_left > 15)
        return false;
    const size_t length = to.out - from.out;
    try {
        work->resize(window + length);
    } catch (const std::exception&) {
        return false;
    }
    memcpy(work->data(), data + from.out - window, window);
    Output o{work->data(), work->size(), work->size()};
    o.pos = window;
    WordBits bits{stream, stream_size};
    bits.pos = from.byte;
    bits.buf = from.word_rest & ((1u << from.bits_left) - 1);
    bits.count = from.bits_left;
    auto tables = std::make_unique<Tables>();
    if (unpack_chunk1(stream, bits, *tables, o) != RNC_OK || o.pos != o.limit || bits.overran())
        return false;
    // Where the next chunk's codes start: as the packer placed them.
    if (bits.byte_pos() != to.byte || bits.count % 16 != to.bits_left ||
        (bits.buf & ((uint64_t{1} << to.bits_left) - 1)) != (to.word_rest & ((1u << to.bits_left) - 1)))
        return false;
    return memcmp(work->data() + window, data + from.out, length) == 0;
}
