#include "rnc/match.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

RncMatchFinder::RncMatchFinder(const unsigned char* data, size_t size, size_t window, size_t max_length, unsigned depth)
    : data_(data), size_(size), window_(window), max_length_(max_length), depth_(depth)
{
    // A ring larger than the window: an entry is overwritten only once its
    // position has left the window. No larger than the input needs, either.
    size_t ring = 1;
    while (ring <= window && ring < size)
        ring <<= 1;
    mask_ = ring - 1;
    if (size <= kSmallInput)
        while (shift_ < 8 && (size_t{1} << (kHashBits - shift_ - 1)) >= 2 * size)
            ++shift_;
    // The heads come zeroed from calloc (fresh pages, for large tables,
    // that are zero already). A head holds its position + 1, 0 for none.
    const size_t heads = size_t{1} << (kHashBits - shift_);
    head3_.reset(static_cast<int32_t*>(std::calloc(heads, sizeof(int32_t))));
    head2_.reset(static_cast<int32_t*>(std::calloc(heads, sizeof(int32_t))));
    if (!head3_ || !head2_)
        throw std::bad_alloc();
    // Every slot is written before it is read (a candidate was entered).
    prev_.reset(new int32_t[ring]);
    if (shift_ != 0)
        prev2_.reset(new int32_t[ring]);
}

void RncMatchFinder::clear()
{
    const size_t heads = size_t{1} << (kHashBits - shift_);
    memset(head3_.get(), 0, heads * sizeof(int32_t));
    memset(head2_.get(), 0, heads * sizeof(int32_t));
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
        const unsigned want = hash3(data_ + pos);
        int32_t cand = head3_[want >> shift_] - 1;
        for (unsigned tries = depth_; cand >= 0 && tries > 0;) {
            const size_t c = static_cast<size_t>(cand);
            if (pos - c > window_)
                break;
            // With fewer heads the chain holds other hashes too: passed over.
            if (shift_ == 0 || hash3(data_ + c) == want) {
                --tries;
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
    int32_t cand = head2_[pair_bucket(data_ + pos)] - 1;
    // With fewer heads the bucket's chain holds other pairs too: passed over
    // to the latest of this one.
    while (shift_ != 0 && cand >= 0 && pair_of(data_ + cand) != pair_of(data_ + pos)) {
        const int32_t before = prev2_[static_cast<size_t>(cand) & mask_];
        cand = before < cand ? before : -1;
    }
    if (cand < 0 || pos - static_cast<size_t>(cand) > window_)
        return m;
    m.offset = pos - static_cast<size_t>(cand);
    m.length = extend(pos, static_cast<size_t>(cand), limit);
    return m;
}
