#include "rnc/match.h"

#include <algorithm>
#include <cstring>

RncMatchFinder::RncMatchFinder(const unsigned char* data, size_t size, size_t window, size_t max_length,
                               unsigned depth)
    : data_(data), size_(size), window_(window), max_length_(max_length), depth_(depth)
{
    // A ring larger than the window: an entry is overwritten only once its
    // position has left the window. No larger than the input needs, either.
    size_t ring = 1;
    while (ring <= window && ring < size)
        ring <<= 1;
    mask_ = ring - 1;
    head3_.assign(size_t{1} << kHashBits, -1);
    head2_.assign(size_t{1} << 16, -1);
    prev_.assign(ring, -1);
}

void RncMatchFinder::clear()
{
    std::fill(head3_.begin(), head3_.end(), -1);
    std::fill(head2_.begin(), head2_.end(), -1);
    std::fill(prev_.begin(), prev_.end(), -1);
    inserted_ = 0;
}

size_t RncMatchFinder::extend(size_t pos, size_t candidate, size_t limit) const
{
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t a, b;
        memcpy(&a, data_ + pos + n, 8);
        memcpy(&b, data_ + candidate + n, 8);
        if (a != b)
            return n + static_cast<size_t>(__builtin_ctzll(a ^ b) / 8);
        n += 8;
    }
    while (n < limit && data_[pos + n] == data_[candidate + n])
        ++n;
    return n;
}

RncMatch RncMatchFinder::find(size_t pos) const
{
    RncMatch best;
    const size_t limit = limit_at(pos);
    if (limit < 2)
        return best;
    if (limit >= 3) {
        int32_t cand = head3_[hash3(data_ + pos)];
        for (unsigned tries = depth_; cand >= 0 && tries > 0; --tries) {
            const size_t c = static_cast<size_t>(cand);
            if (pos - c > window_)
                break;
            // A longer match must agree at the byte that would make it longer.
            if (data_[c + best.length] == data_[pos + best.length]) {
                const size_t n = extend(pos, c, limit);
                if (n > best.length) {
                    best.length = n;
                    best.offset = pos - c;
                    if (n == limit)
                        break;
                }
            }
            const int32_t before = prev_[c & mask_];
            if (before >= cand)
                break;
            cand = before;
        }
    }
    if (best.length < 3)
        return find_pair(pos);
    return best;
}

RncMatch RncMatchFinder::find_pair(size_t pos) const
{
    RncMatch m;
    const size_t limit = limit_at(pos);
    if (limit < 2)
        return m;
    const int32_t cand = head2_[pair_of(data_ + pos)];
    if (cand < 0 || pos - static_cast<size_t>(cand) > window_)
        return m;
    m.offset = pos - static_cast<size_t>(cand);
    m.length = extend(pos, static_cast<size_t>(cand), limit);
    return m;
}
