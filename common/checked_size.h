// Size arithmetic that cannot wrap: every width x height and offset + length
// taken from a file goes through these before it allocates or indexes.
#ifndef COMMON_CHECKED_SIZE_H
#define COMMON_CHECKED_SIZE_H

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

// a x b into *out; false (and *out untouched) when it exceeds `limit`.
inline bool checked_mul(uint64_t a, uint64_t b, uint64_t* out, uint64_t limit = std::numeric_limits<uint64_t>::max())
{
    if (a != 0 && b > limit / a)
        return false;
    *out = a * b;
    return true;
}

// a + b into *out; false (and *out untouched) when it exceeds `limit`.
inline bool checked_add(uint64_t a, uint64_t b, uint64_t* out, uint64_t limit = std::numeric_limits<uint64_t>::max())
{
    if (a > limit || b > limit - a)
        return false;
    *out = a + b;
    return true;
}

// Resizes `v` to n elements. False when n is more than the vector can hold
// or memory cannot be had, whichever way the vector reports it (length_error
// or bad_alloc); `v` is then left empty.
template <class Vector>
bool resize_checked(Vector& v, uint64_t n)
{
    if (n <= v.max_size()) {
        try {
            v.resize(static_cast<typename Vector::size_type>(n));
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    v = Vector();
    return false;
}

#endif
