// The packer's LZ77 match finder: hash chains over the bytes before the
// current position, within a window of the method's largest offset.
#ifndef RNC_MATCH_H
#define RNC_MATCH_H

#include <cstddef>
#include <cstdint>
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
            if (p + 3 <= size_) {
                head2_[pair_of(data_ + p)] = static_cast<int32_t>(p);
                int32_t& head = head3_[hash3(data_ + p)];
                prev_[p & mask_] = head;
                head = static_cast<int32_t>(p);
            } else if (p + 2 <= size_) {
                head2_[pair_of(data_ + p)] = static_cast<int32_t>(p);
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
    unsigned hash3(const unsigned char* p) const
    {
        const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    static unsigned pair_of(const unsigned char* p) { return p[0] | (unsigned{p[1]} << 8); }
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
    std::vector<int32_t> head3_;  // by hash of three bytes: latest position, or -1
    std::vector<int32_t> head2_;  // by the two bytes: latest position, or -1
    std::vector<int32_t> prev_;   // by position within the ring: the one before with the same hash
};

#endif
