#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/byteorder.h"
#include "common/processors.h"
#include "common/rnc_chunk.h"
#include "common/rnc_codec.h"
#include "common/rnc_match.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Chunks cover at least this many bytes, and at least 1/255 of the input so
// that the count fits its byte.
constexpr size_t kChunkBytes = 0x3000;
constexpr unsigned kMaxChunks = 255;
constexpr unsigned kChainDepth = 24;
// The parse's segments: up to this many a thread, and how far each parse
// goes past its segment's end at first (the parses meet within a few
// bytes of the joins on most inputs; the join parses on where they do not).
constexpr size_t kSegmentsPerThread = 3;
constexpr size_t kSlack = size_t{1} << 15;

size_t chunk_bytes(size_t size)
{
    const size_t share = (size + kMaxChunks - 1) / kMaxChunks;
    return share > kChunkBytes ? share : kChunkBytes;
}

// How far the output runs ahead of the packed bytes read: the leeway byte
// tells an in-place unpacker how much room to leave past the packed data.
struct Leeway {
    long long most = 0;
    void note(size_t unpacked_so_far, size_t packed_before)
    {
        const long long ahead = static_cast<long long>(unpacked_so_far) - static_cast<long long>(packed_before);
        if (ahead > most)
            most = ahead;
    }
    unsigned value(size_t unpacked, size_t packed) const
    {
        const long long need = most - (static_cast<long long>(unpacked) - static_cast<long long>(packed));
        return need <= 0 ? 0 : need > 255 ? 255 : static_cast<unsigned>(need);
    }
};

// What both packers keep: the input, the file being written (header first),
// the leeway seen so far and the chunks written.
struct PackState {
    PackState(const unsigned char* d, size_t n, Bytes& o) : data(d), size(n), out(o) {}
    const unsigned char* data;
    size_t size;
    Bytes& out;
    Leeway leeway;
    unsigned chunks = 0;
};

// ---- The parse ------------------------------------------------------------

// A match the parse takes at `pos`; for method 1 length 0 marks the end of a
// run of kMaxRun literals at `pos`, which the run's pair must end. Offsets
// and lengths of both methods fit 16 bits less one and two.
struct Token {
    uint32_t pos;
    uint16_t offset_less1;
    uint16_t length_less2;  // 0xFFFF: length 0
    size_t offset() const { return size_t{offset_less1} + 1; }
    size_t length() const { return length_less2 == 0xFFFF ? 0 : size_t{length_less2} + 2; }
};

// Parser p's tokens [from, to): a stretch of the whole input's parse.
struct Span {
    size_t parser, from, to;
};

constexpr uint32_t kMaxRun = 32767;
constexpr size_t kMaxOffset1 = 32768;
constexpr size_t kMaxLength1 = 32769;
constexpr size_t kMaxOffset2 = 4096;
constexpr size_t kMaxLength2 = 263;
constexpr size_t kShortOffset2 = 256;  // the farthest a 2-byte match reaches

// Is a method 1 match worth its codes? Literals cost about 8 bits each; a
// short match's offset costs about its bit length.
bool worth1(const RncMatch& m)
{
    if (m.length >= 4)
        return true;
    if (m.length == 3)
        return m.offset <= 8192;
    return m.length == 2 && m.offset <= 64;
}

bool usable2(const RncMatch& m)
{
    return m.length >= 3 || (m.length == 2 && m.offset <= kShortOffset2);
}

// The greedy parse with one step of lazy matching, from `start` as if a match
// ended there. Its choice at a position depends on that position and, for
// method 1, on the length of the literal run so far; a search's result
// depends on the position alone (the finder holds every position before it
// within the window). So two parses that are both just past a match (or a
// run's end) at the same position go on alike: the joins below rest on it.
struct Parser {
    // `reuse`: a finder another parse of the same input is done with.
    Parser(const unsigned char* d, size_t n, int m, size_t start, std::unique_ptr<RncMatchFinder> reuse = nullptr)
        : data(d), size(n), method(m), search(std::move(reuse)), pos(start), run_start(start)
    {
        prime();
    }

    const unsigned char* data;
    size_t size;
    int method;
    // Handed on once the parse has gone far enough (its tables are most of
    // a parser's memory), and made again where the join needs more of it.
    std::unique_ptr<RncMatchFinder> search;
    size_t pos, run_start;
    // The match found one byte on by the lazy step that chose to wait:
    // the search at that position, as it would be made again.
    RncMatch ahead;
    size_t ahead_at = SIZE_MAX;
    std::vector<Token> tokens;

    // A finder with the window before `pos`: the searches from there on
    // find what they would with every position before entered.
    void prime()
    {
        const size_t window = method == 1 ? kMaxOffset1 : kMaxOffset2;
        if (search)
            search->clear();
        else
            search = std::make_unique<RncMatchFinder>(data, size, window, method == 1 ? kMaxLength1 : kMaxLength2,
                                                      kChainDepth);
        search->skip_to(pos > window ? pos - window : 0);
    }
    std::unique_ptr<RncMatchFinder> hand_on_finder() { return std::move(search); }

    void take(const RncMatch& m)
    {
        tokens.push_back({uint32_t(pos), uint16_t(m.offset - 1), uint16_t(m.length - 2)});
        pos += m.length;
        run_start = pos;
    }

    // Parses on until `until` (or the input's end) is reached.
    void run_to(size_t until)
    {
        if (until > size)
            until = size;
        if (pos >= until)
            return;
        if (!search)
            prime();
        if (method == 1)
            run1(until);
        else
            run2(until);
    }

    void run1(size_t until)
    {
        RncMatchFinder& finder = *search;
        while (pos < until) {
            finder.insert_up_to(pos);
            RncMatch m = pos == ahead_at ? ahead : finder.find(pos);
            const size_t run = pos - run_start;
            bool wanted = worth1(m);
            if (!wanted && run >= kMaxRun - 256) {
                // A run may not grow past kMaxRun: any match will end it.
                if (m.length < 2)
                    m = finder.find_pair(pos);
                wanted = m.length >= 2;
            }
            if (wanted && m.length < 32 && pos + 1 < size && run + 1 < kMaxRun) {
                // One step of lazy matching: a longer match one byte on wins.
                finder.insert_up_to(pos + 1);
                const RncMatch next = finder.find(pos + 1);
                if (worth1(next) && next.length > m.length + 1) {
                    ++pos;
                    ahead = next;
                    ahead_at = pos;
                    continue;
                }
            }
            if (!wanted) {
                ++pos;
                if (pos - run_start == kMaxRun && pos < size) {
                    tokens.push_back({uint32_t(pos), 0, 0xFFFF});
                    run_start = pos;
                }
                continue;
            }
            take(m);
        }
    }

    void run2(size_t until)
    {
        RncMatchFinder& finder = *search;
        while (pos < until) {
            finder.insert_up_to(pos);
            RncMatch m = pos == ahead_at ? ahead : finder.find(pos);
            if (m.length == 2 && m.offset > kShortOffset2)
                m = RncMatch();
            if (usable2(m) && m.length < 32 && pos + 1 < size) {
                finder.insert_up_to(pos + 1);
                const RncMatch next = finder.find(pos + 1);
                if (usable2(next) && next.length > m.length + 1) {
                    ++pos;
                    ahead = next;
                    ahead_at = pos;
                    continue;
                }
            }
            if (!usable2(m)) {
                ++pos;
                continue;
            }
            take(m);
        }
    }
};

size_t token_end(const Token& t)
{
    return size_t{t.pos} + t.length();
}

// The parse of the whole input. With threads, segment k is parsed from its
// start (and on a little past its end) by parser k; then, from the left,
// each parse is followed until it is just past a match at a position where
// parser k+1 also is, and parser k+1's parse is followed from there. The
// joined parse is the sequential one. May throw bad_alloc.
struct Parse {
    std::vector<std::unique_ptr<Parser>> parsers;
    std::vector<Span> spans;

    template <class F>
    void for_each(F&& f) const
    {
        for (const Span& s : spans) {
            const std::vector<Token>& t = parsers[s.parser]->tokens;
            for (size_t i = s.from; i < s.to; ++i)
                f(t[i]);
        }
    }
};

Parse parse(const unsigned char* data, size_t size, int method, unsigned threads, size_t segment)
{
    Parse result;
    if (segment < 1)
        segment = 1;
    // A few segments a thread, taken in turn as the threads come free: a
    // thread slowed by other work on the machine holds up no one.
    const size_t count =
        threads <= 1 || size / segment < 2 ? 1 : std::min<size_t>(size_t{threads} * kSegmentsPerThread, size / segment);
    if (count == 1) {
        result.parsers.push_back(std::make_unique<Parser>(data, size, method, 0));
        Parser& p = *result.parsers[0];
        // Room for a match every 4 bytes or so: touched only as it is used.
        p.tokens.reserve(size / 4 + 16);
        p.run_to(size);
        result.spans.push_back({0, 0, p.tokens.size()});
        return result;
    }
    std::vector<size_t> start(count + 1);
    for (size_t k = 0; k <= count; ++k)
        start[k] = size / count * k;
    start[count] = size;
    // How far a parse goes past its segment at first; the join parses on
    // further where that is not enough.
    const size_t slack = std::min<size_t>(segment, kSlack);
    std::vector<std::unique_ptr<Parser>>& parsers = result.parsers;
    parsers.resize(count);
    std::vector<char> failed(count, 0);
    std::atomic<size_t> next{0};
    // A thread's finder goes from one of its segments to the next: the
    // tables are not freed and made again for each.
    const auto work = [&] {
        std::unique_ptr<RncMatchFinder> finder;
        for (size_t k; (k = next.fetch_add(1)) < count;) {
            try {
                parsers[k] = std::make_unique<Parser>(data, size, method, start[k], std::move(finder));
                // A match every 3 bytes or so (touched only as it is used):
                // a vector that grows frees blocks that the allocator then
                // keeps, which shows in the peak memory.
                parsers[k]->tokens.reserve((start[k + 1] - start[k] + slack) / 3 + 16);
                parsers[k]->run_to(start[k + 1] + slack);
                finder = parsers[k]->hand_on_finder();
            } catch (const std::exception&) {
                failed[k] = 1;
            }
        }
    };
    {
        std::vector<std::thread> pool;
        for (size_t j = 1; j < std::min<size_t>(threads, count); ++j) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there are do it
            }
        }
        work();
        for (std::thread& t : pool)
            t.join();
    }
    for (char f : failed)
        if (f)
            throw std::bad_alloc();

    size_t cur = 0;
    size_t from = 0;            // parser cur's tokens from here on are the sequential parse's
    size_t at = start[0];       // where they start: just past a match
    for (size_t j = 1; j < count; ++j) {
        Parser& c = *parsers[cur];
        const Parser& p = *parsers[j];
        if (at >= p.pos)
            continue;  // parser j has been left behind
        // c's positions just past a match, from `at` on, against p's.
        size_t i = from;      // c's next token
        size_t k = 0;         // p's next token
        size_t bc = at;       // c's position
        size_t bp = start[j]; // p's position
        bool synced = false;
        while (true) {
            while (bp < bc && k < p.tokens.size())
                bp = token_end(p.tokens[k++]);
            if (bp == bc && bc >= start[j]) {
                synced = true;
                break;
            }
            if (bc >= p.pos)
                break;  // past what parser j has parsed
            if (i == c.tokens.size()) {
                if (c.pos >= size)
                    break;
                c.run_to(c.pos + slack);
                continue;
            }
            bc = token_end(c.tokens[i++]);
        }
        if (!synced)
            continue;
        result.spans.push_back({cur, from, i});
        cur = j;
        from = k;
        at = bc;
    }
    Parser& c = *parsers[cur];
    c.run_to(size);
    result.spans.push_back({cur, from, c.tokens.size()});
    return result;
}

// ---- Method 1 -------------------------------------------------------------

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

constexpr unsigned kSymbols = 16;

struct Code {
    uint8_t length[kSymbols] = {};
    uint16_t reversed[kSymbols] = {};  // the code, first bit lowest
    unsigned entries = 0;
};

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

// Runs `work(i, scratch)` for every i below `count` on up to `threads`
// threads (this one among them), each taking the next i as it comes free;
// `scratch` is a thread's work space. False when a work threw.
template <class F>
bool on_threads(size_t count, unsigned threads, F&& work)
{
    const size_t n = std::max<size_t>(1, std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto share = [&] {
        Bytes scratch;
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i, scratch);
            } catch (const std::exception&) {
                failed = true;
            }
        }
    };
    {
        std::vector<std::thread> pool;
        for (size_t j = 1; j < n; ++j) {
            try {
                pool.emplace_back(share);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there are do it
            }
        }
        share();
        for (std::thread& t : pool)
            t.join();
    }
    return !failed;
}

// The joined parse's tokens as runs of consecutive ones, and a place in them.
struct TokenRun {
    const Token* begin;
    const Token* end;
};

struct TokenAt {
    size_t run = 0;
    const Token* at = nullptr;
};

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

// A method 1 chunk: its pairs are, for each of its `matches` tokens from
// `first` on, the literal run before the match and the match; then the
// literal run to `stop`. It unpacks to the input's [start, stop).
struct Chunk1 {
    TokenAt first;
    size_t matches = 0;
    size_t start = 0, stop = 0;
    Code runs, offsets, lengths;
    uint64_t bits = 0;        // its codes and tables
    size_t literals = 0;      // its literal bytes
    uint64_t bits_before = 0; // in the stream before it, the flag bits too
    size_t end_before = 0;    // bytes of the file before its own: the header, and every word begun
    size_t last_word = 0;     // where its last word is
    long long ahead = 0;      // as Leeway::most over its pairs
    bool fits = false;        // written, it ended where the next one starts
};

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

// The method 1 stream is written chunk by chunk on threads: a first pass
// sets the chunks' bounds from the parse, each chunk's codes are made and
// its length in bits and literal bytes counted, which places every chunk
// in the file; then each is written into its place. A chunk's first bits
// may complete the word the one before left open: they are kept aside and
// put in once all are written. The same bytes as writing them in turn.
struct Packer1 : PackState {
    Packer1(const unsigned char* d, size_t n, Bytes& o, unsigned t) : PackState(d, n, o), threads(t) {}
    unsigned threads;
    std::vector<TokenRun> runs;
    std::vector<Chunk1> plan;

    void chart(const Parse& parsed)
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

    void measure(Chunk1& c) const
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
    size_t place()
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
    void write(size_t k, unsigned char* o, size_t file_end, unsigned char* lead)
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
    bool placed() const
    {
        return std::all_of(plan.begin(), plan.end(), [](const Chunk1& c) { return c.fits; });
    }

    void pack(const Parse& parsed)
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
    RncChunkPlace place_of(size_t k) const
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
    bool check() const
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
};

// ---- Method 2 -------------------------------------------------------------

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

struct Packer2 : PackState {
    using PackState::PackState;

    void pack(const Parse& parsed)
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
};

// The CRC of `size` bytes, in pieces of 1 MiB or more on up to `threads`
// threads, the pieces' CRCs combined.
uint16_t crc_on_threads(const unsigned char* data, size_t size, unsigned threads)
{
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(threads, size >> 20));
    std::vector<uint16_t> crc(pieces, 0);
    const auto from = [&](size_t j) { return size / pieces * j; };
    const auto to = [&](size_t j) { return j + 1 == pieces ? size : from(j + 1); };
    if (!on_threads(pieces, threads,
                    [&](size_t j, Bytes&) { crc[j] = rnc_crc16(data + from(j), to(j) - from(j)); }))
        throw std::bad_alloc();
    uint16_t whole = crc[0];
    for (size_t j = 1; j < pieces; ++j)
        whole = rnc_crc16_combine(whole, crc[j], to(j) - from(j));
    return whole;
}

void put_header(Bytes& out, int method, size_t size, uint16_t unpacked_crc, unsigned leeway, unsigned chunks,
                unsigned threads)
{
    const size_t packed = out.size() - RNC_HEADER_SIZE;
    unsigned char* h = out.data();
    h[0] = 'R';
    h[1] = 'N';
    h[2] = 'C';
    h[3] = static_cast<unsigned char>(method);
    write_long_be_buf(h + 4, static_cast<uint32_t>(size));
    write_long_be_buf(h + 8, static_cast<uint32_t>(packed));
    write_short_be_buf(h + 12, unpacked_crc);
    write_short_be_buf(h + 14, crc_on_threads(h + RNC_HEADER_SIZE, packed, threads));
    h[16] = static_cast<unsigned char>(leeway);
    h[17] = static_cast<unsigned char>(chunks > kMaxChunks ? kMaxChunks : chunks);
}

}  // namespace

int rnc_pack(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out)
{
    return rnc_pack_threads(data, size, method, out, usable_processors(), size_t{1} << 20);
}

namespace {

// Packs as rnc_pack_threads does; with `check`, the file is then unpacked
// and compared with the input (RNC_PACK_FAULT where it differs). *places,
// when given, gets method 1's chunk places.
int pack_file(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
              unsigned threads, size_t segment, bool check, std::vector<RncChunkPlace>* places = nullptr)
{
    out->clear();
    if (method != 1 && method != 2)
        return RNC_UNKNOWN_METHOD;
    if (size == 0)
        return RNC_EMPTY;
    if (size > RNC_MAX_UNPACKED)
        return RNC_TOO_LARGE;
    bool holds = true;
    try {
        out->reserve(RNC_HEADER_SIZE + size + size / 8 + 64);
        out->assign(RNC_HEADER_SIZE, 0);
        Parse parsed = parse(data, size, method, threads, segment);
        const auto pack_with = [&](auto&& packer) {
            packer.pack(parsed);
            // The matches are written: their memory goes before the check.
            parsed = Parse();
            put_header(*out, method, size, crc_on_threads(data, size, threads),
                       packer.leeway.value(size, out->size() - RNC_HEADER_SIZE), packer.chunks, threads);
        };
        // The header as an unpacker reads it first.
        RncHeader h;
        const auto header_holds = [&] {
            return rnc_read_header(out->data(), out->size(), &h) == RNC_OK && h.unpacked_length == size &&
                   h.packed_length + RNC_HEADER_SIZE == out->size();
        };
        if (method == 1) {
            Packer1 packer(data, size, *out, threads);
            pack_with(packer);
            // Every chunk filled its place. Checked: the packed bytes' CRC
            // as an unpacker checks it, and every chunk unpacked (together
            // they give the input, whose CRC the header holds).
            holds = packer.placed();
            if (holds && check)
                holds = header_holds() &&
                        crc_on_threads(out->data() + RNC_HEADER_SIZE, h.packed_length, threads) == h.packed_crc &&
                        packer.check();
            if (places != nullptr)
                for (size_t k = 0; k <= packer.plan.size(); ++k)
                    places->push_back(packer.place_of(k));
        } else {
            pack_with(Packer2(data, size, *out));
            if (check && header_holds()) {
                std::unique_ptr<unsigned char[]> unpacked(new unsigned char[size]);
                holds = rnc_unpack_to(out->data(), out->size(), unpacked.get(), size) == RNC_OK &&
                        memcmp(unpacked.get(), data, size) == 0;
            } else if (check) {
                holds = false;
            }
        }
    } catch (const std::bad_alloc&) {
        out->clear();
        return RNC_NO_MEMORY;
    } catch (const std::length_error&) {
        out->clear();
        return RNC_NO_MEMORY;
    }
    if (!holds) {
        out->clear();
        return RNC_PACK_FAULT;
    }
    return RNC_OK;
}

}  // namespace

int rnc_pack_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                     unsigned threads, size_t segment)
{
    return pack_file(data, size, method, out, threads, segment, false);
}

int rnc_pack_checked(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out)
{
    return rnc_pack_checked_threads(data, size, method, out, usable_processors(), size_t{1} << 20);
}

int rnc_pack_checked_threads(const unsigned char* data, size_t size, int method, std::vector<unsigned char>* out,
                             unsigned threads, size_t segment)
{
    return pack_file(data, size, method, out, threads, segment, true);
}

int rnc_pack1_places(const unsigned char* data, size_t size, std::vector<unsigned char>* out,
                     std::vector<RncChunkPlace>* places, unsigned threads, size_t segment)
{
    places->clear();
    return pack_file(data, size, 1, out, threads, segment, false, places);
}
