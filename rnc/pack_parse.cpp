#include "rnc/pack_parse.h"
#include "rnc/pack_internal.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

namespace rnc_pack_internal {

namespace {

// The parse's segments: up to this many a thread, and how far each parse
// goes past its segment's end at first (the parses meet within a few
// bytes of the joins on most inputs; the join parses on where they do not).
constexpr size_t kSegmentsPerThread = 3;
constexpr size_t kSlack = size_t{1} << 15;

}  // namespace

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
    run_shared(std::min<size_t>(threads, count), work);
    for (char f : failed)
        if (f)
            throw std::bad_alloc();

    size_t cur = 0;
    size_t from = 0;       // parser cur's tokens from here on are the sequential parse's
    size_t at = start[0];  // where they start: just past a match
    for (size_t j = 1; j < count; ++j) {
        Parser& c = *parsers[cur];
        const Parser& p = *parsers[j];
        if (at >= p.pos)
            continue;  // parser j has been left behind
        // c's positions just past a match, from `at` on, against p's.
        size_t i = from;       // c's next token
        size_t k = 0;          // p's next token
        size_t bc = at;        // c's position
        size_t bp = start[j];  // p's position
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

}  // namespace rnc_pack_internal
