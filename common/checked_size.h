// Size arithmetic that cannot wrap: every width x height and offset + length
// taken from a file goes through these before it allocates or indexes.
#ifndef COMMON_CHECKED_SIZE_H
#define COMMON_CHECKED_SIZE_H

#include <cstdint>
#include <limits>

// a x b into *out; false (and *out untouched) when it exceeds `limit`.
inline bool checked_mul(uint64_t a, uint64_t b, uint64_t* out,
                        uint64_t limit = std::numeric_limits<uint64_t>::max())
{
    if (a != 0 && b > limit / a)
        return false;
    *out = a * b;
    return true;
}

// a + b into *out; false (and *out untouched) when it exceeds `limit`.
inline bool checked_add(uint64_t a, uint64_t b, uint64_t* out,
                        uint64_t limit = std::numeric_limits<uint64_t>::max())
{
    if (a > limit || b > limit - a)
        return false;
    *out = a + b;
    return true;
}

#endif
