#include "rnc/pack2.h"

#include <algorithm>
#include <cstring>

#include "rnc/codec.h"

namespace rnc_pack_internal {

namespace {

// Room for `n` more bytes past the first `end` of `out`: the vector grows
// by half at least, within the capacity reserved ahead where that is
// enough. Its bytes past `end` are work space, cut off once the stream is
// done. Gives the bytes' start, which moves as the vector grows.
unsigned char* make_room(Bytes& out, size_t end, size_t n)
{
    if (out.size() - end < n) {
        size_t next = out.size() + out.size() / 2;
        if (next < end + n)
            next = end + n;
        if (next > out.capacity() && end + n <= out.capacity())
            next = out.capacity();
        out.resize(next);
    }
    return out.data();
}

// Writes bits into bytes, first bit highest, at `o`, `end` bytes of which
// are the stream so far; as for method 1, a bit byte takes its place in the
// stream when its first bit is written. The byte being filled is kept in
// `value` and stored when it is full and at the end. The caller has made
// room, and keeps the writer in a local while it writes.
struct ByteWriter {
    unsigned char* o = nullptr;
    size_t end = 0;
    size_t at = 0;
    unsigned used = 8;
    unsigned value = 0;

    void bit(unsigned b)
    {
        if (used == 8) {
            at = end++;
            used = 0;
            value = 0;
        }
        value |= (b != 0 ? 0x80u : 0u) >> used;
        if (++used == 8)
            o[at] = static_cast<unsigned char>(value);
    }
    // The low `n` bits of `v`, highest first.
    void bits(unsigned v, unsigned n)
    {
        while (n-- > 0)
            bit((v >> n) & 1);
    }
    void byte(unsigned v) { o[end++] = static_cast<unsigned char>(v); }
    void copy(const unsigned char* from, size_t n)
    {
        memcpy(o + end, from, n);
        end += n;
    }
    void flush() const
    {
        if (used < 8)
            o[at] = static_cast<unsigned char>(value);
    }
};

inline void put_offset2(ByteWriter& w, size_t offset)
{
    const unsigned v = static_cast<unsigned>(offset - 1);
    const unsigned high = v >> 8;
    if (high == 0) {
        w.bit(0);
    } else if (high == 1) {
        w.bits(0b110, 3);
    } else if (high <= 3) {
        w.bits(0b100, 3);
        w.bit(high - 2);
    } else if (high <= 7) {
        const unsigned k = high - 4;  // 2x + z
        w.bit(1);
        w.bit(k >> 1);
        w.bit(1);
        w.bit(k & 1);
        w.bit(1);
    } else {
        const unsigned k = (high >> 1) - 4;
        w.bit(1);
        w.bit(k >> 1);
        w.bit(1);
        w.bit(k & 1);
        w.bit(0);
        w.bit(high & 1);
    }
    w.byte(v & 0xFF);
}

// `count` literals from `from`: groups of 12 to 72 (a multiple of 4) as a
// copied run, the last few one by one.
inline void put_literals2(ByteWriter& w, const unsigned char* from, size_t count)
{
    while (count >= 12) {
        const size_t n = std::min<size_t>(72, count / 4 * 4);
        w.bits(0b10111, 5);
        w.bits(static_cast<unsigned>(n / 4 - 3), 4);
        w.copy(from, n);
        from += n;
        count -= n;
    }
    for (; count > 0; --count) {
        w.bit(0);
        w.byte(*from++);
    }
}

inline void put_match2(ByteWriter& w, size_t offset, size_t length)
{
    if (length == 2) {
        w.bits(0b110, 3);
        w.byte(static_cast<unsigned>(offset - 1));
        return;
    }
    if (length == 3) {
        w.bits(0b1110, 4);
    } else if (length <= 5) {
        w.bits(0b10, 2);
        w.bit(static_cast<unsigned>(length - 4));
        w.bit(0);
    } else if (length <= 8) {
        const unsigned k = static_cast<unsigned>(length - 6);  // 2x + y
        w.bits(0b10, 2);
        w.bit(k >> 1);
        w.bit(1);
        w.bit(k & 1);
    } else {
        w.bits(0b1111, 4);
        w.byte(static_cast<unsigned>(length - 8));
    }
    put_offset2(w, offset);
}

void end_chunk2(ByteWriter& w, bool more)
{
    w.bits(0b1111, 4);
    w.byte(0);
    w.bit(more ? 1 : 0);
}

}  // namespace

void Packer2::pack(const Parse& parsed)
{
    const size_t per_chunk = chunk_bytes(size);
    size_t chunk_end = per_chunk;
    size_t run_start = 0;
    const unsigned char* const in = data;
    Leeway ahead;
    ByteWriter w;
    w.end = out.size();
    // Room for a run of `literals`, a match and a chunk's end: the run's
    // bytes, 9 bits for each 12 or more of them and 11 for the last few;
    // at most 14 bits and 2 bytes for the match, 5 bits and a byte for
    // the end.
    const auto room = [&](size_t literals) {
        const size_t need = literals + literals / 32 + 40;
        if (out.size() - w.end < need)
            w.o = make_room(out, w.end, need);
    };
    room(0);
    w.bits(0, 2);  // flag bits
    parsed.for_each([&](const Token& t) {
        room(t.pos - run_start);
        const size_t before = w.end;
        put_literals2(w, in + run_start, t.pos - run_start);
        put_match2(w, t.offset(), t.length());
        const size_t pos = token_end(t);
        run_start = pos;
        ahead.note(pos, before - RNC_HEADER_SIZE);
        if (pos >= chunk_end && pos < size) {
            end_chunk2(w, true);
            ++chunks;
            chunk_end = pos + per_chunk;
        }
    });
    room(size - run_start);
    const size_t before = w.end;
    put_literals2(w, in + run_start, size - run_start);
    ahead.note(size, before - RNC_HEADER_SIZE);
    end_chunk2(w, false);
    ++chunks;
    w.flush();
    out.resize(w.end);
    leeway = ahead;
}

}  // namespace rnc_pack_internal
