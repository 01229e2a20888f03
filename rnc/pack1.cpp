#include "rnc/pack1.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rnc/codec.h"

namespace rnc_pack_internal {

namespace {

// Copies `n` bytes from `from` to `to`, where `readable` bytes may be read
// and written: short literal runs, the most common, take one copy of 16
// bytes where there is room for it (the bytes past `n` are written over
// later or cut off).
inline void copy_run(unsigned char* to, const unsigned char* from, size_t n, size_t readable)
{
    if (n <= 16 && readable >= 16)
        memcpy(to, from, 16);
    else
        memcpy(to, from, n);
}

// Writes bits into 16-bit little-endian words, first bit lowest, at `o`,
// `end` bytes of which are the stream so far. A word is placed in the stream
// when its first bit is written, so bytes written in between land after it:
// the order in which the unpacker reads them. The word being filled is kept
// in `value` and stored when it is full and at the end (flush()). Takes at
// most 16 bits at a time; the caller has made room. The packer keeps it in
// a local while it writes a chunk, where the compiler holds it in
// registers (stores through `o` could otherwise alias its members).
struct WordWriter {
    unsigned char* o = nullptr;
    size_t end = 0;
    size_t word = 0;  // where the current word is
    unsigned used = 16;
    uint32_t value = 0;

    void store() const
    {
        o[word] = static_cast<unsigned char>(value);
        o[word + 1] = static_cast<unsigned char>(value >> 8);
    }
    void start_word()
    {
        word = end;
        end += 2;
        used = 0;
        value = 0;
    }
    void put(uint32_t bits, unsigned n)
    {
        if (n == 0)
            return;
        bits &= (1u << n) - 1;
        if (used == 16)
            start_word();
        const unsigned free = 16 - used;
        if (n < free) {
            value |= bits << used;
            used += n;
            return;
        }
        value |= (bits << used) & 0xFFFF;
        store();
        used = 16;
        if (n > free) {
            start_word();
            value = bits >> free;
            used = n - free;
        }
    }
    void bytes(const unsigned char* from, size_t n, size_t readable)
    {
        copy_run(o + end, from, n, readable);
        end += n;
    }
    void flush() const
    {
        if (used < 16)
            store();
    }
};

// Value v as a symbol and its extra bits: 0, 1, or 2^(s-1) + (s-1 bits).
unsigned symbol_of(uint32_t v)
{
    return v == 0 ? 0 : 32 - static_cast<unsigned>(__builtin_clz(v));
}

// Huffman code lengths from symbol counts. Sixteen symbols give codes of at
// most 15 bits, which the 4-bit length field holds. A table no code is read
// from, or with one symbol, still gets a one-bit code: every decoder takes it.
Code make_code(const uint32_t (&freq)[kSymbols])
{
    Code code;
    struct Node {
        uint64_t weight;
        int left, right;  // children, -1 for a leaf
    };
    Node nodes[2 * kSymbols];
    int leaf_symbol[2 * kSymbols];
    int active[kSymbols];
    int count = 0, n = 0;
    for (unsigned s = 0; s < kSymbols; ++s) {
        if (freq[s] == 0)
            continue;
        nodes[n] = {freq[s], -1, -1};
        leaf_symbol[n] = static_cast<int>(s);
        active[count++] = n++;
    }
    if (count == 0) {
        code.length[0] = 1;
    } else if (count == 1) {
        code.length[leaf_symbol[active[0]]] = 1;
    } else {
        while (count > 1) {
            // The two lightest; the node count stays tiny.
            std::sort(active, active + count, [&](int a, int b) { return nodes[a].weight > nodes[b].weight; });
            const int a = active[count - 1], b = active[count - 2];
            nodes[n] = {nodes[a].weight + nodes[b].weight, a, b};
            leaf_symbol[n] = -1;
            count -= 2;
            active[count++] = n++;
        }
        // Depths by walking from the root.
        int stack[2 * kSymbols], depth[2 * kSymbols];
        int top = 0;
        stack[top] = active[0];
        depth[top++] = 0;
        while (top > 0) {
            --top;
            const int node = stack[top], d = depth[top];
            if (nodes[node].left < 0) {
                code.length[leaf_symbol[node]] = static_cast<uint8_t>(d);
                continue;
            }
            stack[top] = nodes[node].left;
            depth[top++] = d + 1;
            stack[top] = nodes[node].right;
            depth[top++] = d + 1;
        }
    }
    for (unsigned s = 0; s < kSymbols; ++s)
        if (code.length[s] != 0)
            code.entries = s + 1;
    // Canonical codes: by length, then by symbol.
    unsigned next = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        for (unsigned s = 0; s < kSymbols; ++s) {
            if (code.length[s] != len)
                continue;
            unsigned r = 0, c = next++;
            for (unsigned i = 0; i < len; ++i) {
                r = (r << 1) | (c & 1);
                c >>= 1;
            }
            code.reversed[s] = static_cast<uint16_t>(r);
        }
        next <<= 1;
    }
    return code;
}

inline void put_table(WordWriter& w, const Code& code)
{
    w.put(code.entries, 5);
    for (unsigned s = 0; s < code.entries; ++s)
        w.put(code.length[s], 4);
}

inline void put_value(WordWriter& w, const Code& code, uint32_t v)
{
    const unsigned s = symbol_of(v);
    w.put(code.reversed[s], code.length[s]);
    if (s >= 2)
        w.put(v - (1u << (s - 1)), s - 1);
}

constexpr size_t kMaxPairs = 65535;

// f(t) for the `count` tokens from `from` on.
template <class F>
void for_each_token(const std::vector<TokenRun>& runs, TokenAt from, size_t count, F&& f)
{
    while (count > 0) {
        if (from.at == runs[from.run].end) {
            ++from.run;
            from.at = runs[from.run].begin;
            continue;
        }
        const size_t k = std::min<size_t>(count, size_t(runs[from.run].end - from.at));
        for (size_t i = 0; i < k; ++i)
            f(from.at[i]);
        from.at += k;
        count -= k;
    }
}

// f(start, run, offset, length) for each of a chunk's pairs.
template <class F>
void for_each_pair(const std::vector<TokenRun>& runs, const Chunk1& c, F&& f)
{
    size_t run_start = c.start;
    for_each_token(runs, c.first, c.matches, [&](const Token& t) {
        f(run_start, t.pos - run_start, t.offset(), t.length());
        run_start = token_end(t);
    });
    f(run_start, c.stop - run_start, size_t{0}, size_t{0});
}

uint64_t code_bits(const Code& code, const uint32_t (&freq)[kSymbols])
{
    uint64_t bits = 5 + 4 * code.entries;
    for (unsigned s = 0; s < kSymbols; ++s)
        bits += uint64_t{freq[s]} * (code.length[s] + (s >= 2 ? s - 1 : 0));
    return bits;
}

}  // namespace

void Packer1::chart(const Parse& parsed)
{
    for (const Span& s : parsed.spans) {
        const std::vector<Token>& t = parsed.parsers[s.parser]->tokens;
        runs.push_back({t.data() + s.from, t.data() + s.to});
    }
    const size_t per_chunk = chunk_bytes(size);
    size_t chunk_end = per_chunk;
    size_t run_start = 0;
    Chunk1 c;
    c.first = {0, runs[0].begin};
    const auto close = [&](size_t stop, TokenAt next) {
        c.stop = stop;
        plan.push_back(c);
        c = Chunk1();
        c.first = next;
        c.start = stop;
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        for (const Token* t = runs[r].begin; t != runs[r].end; ++t) {
            if (t->length() == 0) {
                // A run of kMaxRun literals ends the chunk.
                close(t->pos, {r, t + 1});
                run_start = t->pos;
                chunk_end = t->pos + per_chunk;
                continue;
            }
            ++c.matches;
            const size_t pos = token_end(*t);
            run_start = pos;
            if (pos >= chunk_end || c.matches + 1 == kMaxPairs) {
                if (pos < size)
                    close(pos, {r, t + 1});
                chunk_end = pos + per_chunk;
            }
        }
    }
    if (c.matches > 0 || run_start < size || plan.empty())
        close(size, c.first);
}

void Packer1::measure(Chunk1& c) const
{
    uint32_t runs_of[kSymbols] = {}, offsets[kSymbols] = {}, lengths[kSymbols] = {};
    size_t literals = 0;
    for_each_pair(runs, c, [&](size_t, size_t run, size_t offset, size_t length) {
        ++runs_of[symbol_of(uint32_t(run))];
        literals += run;
        if (length != 0) {
            ++offsets[symbol_of(uint32_t(offset - 1))];
            ++lengths[symbol_of(uint32_t(length - 2))];
        }
    });
    c.runs = make_code(runs_of);
    c.offsets = make_code(offsets);
    c.lengths = make_code(lengths);
    c.bits = code_bits(c.runs, runs_of) + code_bits(c.offsets, offsets) + code_bits(c.lengths, lengths) + 16;
    c.literals = literals;
}

// The file's length once every chunk is placed.
size_t Packer1::place()
{
    uint64_t bits = 2;  // the flag bits
    size_t literals = 0;
    for (Chunk1& c : plan) {
        c.bits_before = bits;
        c.end_before = RNC_HEADER_SIZE + literals + 2 * size_t((bits + 15) / 16);
        bits += c.bits;
        literals += c.literals;
    }
    return RNC_HEADER_SIZE + literals + 2 * size_t((bits + 15) / 16);
}

// Writes chunk k into its place; its bits in the word the chunk before
// left open go to `lead` (2 bytes of work space past the file).
void Packer1::write(size_t k, unsigned char* o, size_t file_end, unsigned char* lead)
{
    Chunk1& c = plan[k];
    const size_t next_end = k + 1 < plan.size() ? plan[k + 1].end_before : file_end;
    WordWriter w;
    w.o = o;
    w.end = c.end_before;
    w.used = unsigned(c.bits_before % 16);
    if (w.used == 0)
        w.used = 16;
    w.word = size_t(lead - o);
    Leeway ahead;
    const unsigned char* const in = data;
    const size_t input = size;
    put_table(w, c.runs);
    put_table(w, c.offsets);
    put_table(w, c.lengths);
    w.put(static_cast<uint32_t>(c.matches + 1), 16);
    for_each_pair(runs, c, [&](size_t start, size_t run, size_t offset, size_t length) {
        const size_t before = w.end;
        put_value(w, c.runs, uint32_t(run));
        // A short run is copied 16 bytes at a time where that stays
        // within this chunk's bytes and the input.
        w.bytes(in + start, run, std::min(input - start, next_end - w.end));
        if (length != 0) {
            put_value(w, c.offsets, uint32_t(offset - 1));
            put_value(w, c.lengths, uint32_t(length - 2));
        }
        ahead.note(start + run + length, before - RNC_HEADER_SIZE);
    });
    w.flush();
    c.last_word = w.word;
    c.ahead = ahead.most;
    c.fits = w.end == next_end;
}

// Whether every chunk filled its place exactly: else the count of its
// bits is wrong, and so is the file (a fault of the packer).
bool Packer1::placed() const
{
    return std::all_of(plan.begin(), plan.end(), [](const Chunk1& c) { return c.fits; });
}

void Packer1::pack(const Parse& parsed)
{
    chart(parsed);
    if (!on_threads(plan.size(), threads, [&](size_t k, Bytes&) { measure(plan[k]); }))
        throw std::bad_alloc();
    const size_t file_end = place();
    // Work space: the leads, 2 bytes a chunk, past the file.
    out.resize(file_end + 2 * plan.size());
    unsigned char* const o = out.data();
    unsigned char* const leads = o + file_end;
    if (!on_threads(plan.size(), threads, [&](size_t k, Bytes&) { write(k, o, file_end, leads + 2 * k); }))
        throw std::bad_alloc();
    // The word the flag bits opened, and each chunk's open last word.
    for (size_t k = 0; k < plan.size(); ++k) {
        if (plan[k].bits_before % 16 == 0)
            continue;
        const size_t open = k == 0 ? RNC_HEADER_SIZE : plan[k - 1].last_word;
        o[open] = static_cast<unsigned char>(o[open] | leads[2 * k]);
        o[open + 1] = static_cast<unsigned char>(o[open + 1] | leads[2 * k + 1]);
    }
    for (const Chunk1& c : plan)
        leeway.most = std::max(leeway.most, c.ahead);
    out.resize(file_end);
    chunks = unsigned(std::min<size_t>(plan.size(), UINT32_MAX));
    runs.clear();  // they point into the parse, which may go now
}

// Where chunk k's codes start, as the unpacker stands there; k may be
// the chunk count, for the stream's end.
RncChunkPlace Packer1::place_of(size_t k) const
{
    const bool last = k == plan.size();
    const Chunk1& c = plan[last ? k - 1 : k];
    const uint64_t bits = last ? c.bits_before + c.bits : c.bits_before;
    const size_t open = last ? c.last_word : k == 0 ? RNC_HEADER_SIZE : plan[k - 1].last_word;
    RncChunkPlace at;
    at.byte = (last ? out.size() : c.end_before) - RNC_HEADER_SIZE;
    at.out = last ? size : c.start;
    at.bits_left = unsigned((16 - bits % 16) % 16);
    at.word_rest = uint32_t(out[open] | (unsigned{out[open + 1]} << 8)) >> (bits % 16);
    return at;
}

// Whether the packed file unpacks to the input, each chunk on its own
// (on threads) from the place the packer gave it.
bool Packer1::check() const
{
    std::vector<char> passed(plan.size(), 0);
    const unsigned char* stream = out.data() + RNC_HEADER_SIZE;
    const size_t stream_size = out.size() - RNC_HEADER_SIZE;
    if (!on_threads(plan.size(), threads, [&](size_t k, Bytes& work) {
            const RncChunkPlace from = place_of(k), to = place_of(k + 1);
            const size_t window = std::min(from.out, kMaxOffset1);
            work.resize(window + (to.out - from.out));
            passed[k] = rnc_chunk1_unpacks_to(stream, stream_size, from, to, data, window, &work);
        }))
        throw std::bad_alloc();
    return std::find(passed.begin(), passed.end(), 0) == passed.end();
}

}  // namespace rnc_pack_internal
