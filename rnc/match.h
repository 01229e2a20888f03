// The packer's LZ77 match finder: hash chains over the bytes before the
// current position, within a window of the method's largest offset.
#ifndef RNC_MATCH_H
#define RNC_MATCH_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct RncMatch {
    size_t length = 0;  // 0: none
    size_t offset = 0;  // 1 is the byte just before
};

class RncMatchFinder {
public:
    // `window`: the largest offset; `max_length`: the longest match;
    // `depth`: candidates tried per search. Allocates: may throw bad_alloc.
    RncMatchFinder(const unsigned char* data, size_t size, size_t window, size_t max_length, unsigned depth);

    // Forgets every position entered: as a new finder, its tables kept.
    void clear();

    // Leaves the positions before `pos` out (only before any is entered): a
    // finder for the searches from pos + window on needs none of them, as
    // they lie beyond the window of all of those.
    void skip_to(size_t pos)
    {
        if (inserted_ < pos)
            inserted_ = pos;
    }

    // Enters the positions up to (not including) `pos` that are not yet in.
    // Inline: the packers call it for every position, mostly for one.
    void insert_up_to(size_t pos)
    {
        for (; inserted_ < pos; ++inserted_) {
            const size_t p = inserted_;
            if (p + 2 > size_)
                continue;
            int32_t& pair_head = head2_[pair_bucket(data_ + p)];
            if (prev2_)
                prev2_[p & mask_] = pair_head - 1;
            pair_head = static_cast<int32_t>(p + 1);
            if (p + 3 <= size_) {
                int32_t& head = head3_[hash3(data_ + p) >> shift_];
                prev_[p & mask_] = head - 1;
                head = static_cast<int32_t>(p + 1);
            }
        }
    }

    // The longest match at `pos` (all positions before it inserted) of at
    // least 3 bytes from the chains, else the nearest 2-byte one, if any lies
    // within `window`.
    RncMatch find(size_t pos) const;

    // The nearest earlier occurrence of the two bytes at `pos` within the
    // window, extended as far as it goes; length 0 when there is none.
    RncMatch find_pair(size_t pos) const;

private:
    static constexpr unsigned kHashBits = 16;  // of the chains' hash of three bytes
    // Inputs up to this size get tables of fewer heads, two for each byte:
    // a search then passes over the positions of other hashes (other pairs)
    // in its chain without counting them, so it finds what the full tables
    // give, and a small input costs no 512 KiB of tables.
    static constexpr size_t kSmallInput = 4096;
    unsigned hash3(const unsigned char* p) const
    {
        const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    static unsigned pair_of(const unsigned char* p) { return p[0] | (unsigned{p[1]} << 8); }
    // The pair's head: the pair itself in full tables, else the top bits of
    // a bijection of it.
    unsigned pair_bucket(const unsigned char* p) const
    {
        return shift_ == 0 ? pair_of(p) : ((pair_of(p) * 40503u) & 0xFFFFu) >> shift_;
    }
    // The longest match the method and the input's end allow at `pos`.
    size_t limit_at(size_t pos) const { return size_ - pos < max_length_ ? size_ - pos : max_length_; }
    size_t extend(size_t pos, size_t candidate, size_t limit) const;

    const unsigned char* data_;
    size_t size_;
    size_t window_;
    size_t max_length_;
    unsigned depth_;
    size_t inserted_ = 0;
    size_t mask_;
    unsigned shift_ = 0;  // 16 - the bits of a head's number: 0 for full tables
    struct Free {
        void operator()(int32_t* p) const { std::free(p); }
    };
    std::unique_ptr<int32_t[], Free> head3_;  // by hash of three bytes: latest position + 1, or 0
    std::unique_ptr<int32_t[], Free> head2_;  // by the two bytes (their bucket): latest position + 1, or 0
    std::unique_ptr<int32_t[]> prev_;   // mask_ + 1, by position within the ring: the one before in its chain, or -1
    std::unique_ptr<int32_t[]> prev2_;  // the same for the pairs' buckets, with fewer heads only
};

#endif
