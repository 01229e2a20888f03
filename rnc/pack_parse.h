// The packer's parse: the matches it takes, found by one greedy search with
// a lazy step, or by several on threads whose parses are then joined.
#ifndef RNC_PACK_PARSE_H
#define RNC_PACK_PARSE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rnc/match.h"

namespace rnc_pack_internal {

constexpr unsigned kChainDepth = 24;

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
inline bool worth1(const RncMatch& m)
{
    if (m.length >= 4)
        return true;
    if (m.length == 3)
        return m.offset <= 8192;
    return m.length == 2 && m.offset <= 64;
}

inline bool usable2(const RncMatch& m)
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

inline size_t token_end(const Token& t)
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

Parse parse(const unsigned char* data, size_t size, int method, unsigned threads, size_t segment);

}  // namespace rnc_pack_internal

#endif
