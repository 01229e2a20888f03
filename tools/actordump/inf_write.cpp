/*
 * Builds INF bytes from group starts in two ways: one checks the size and reserves it before
 * writing and reports failure, the other appends value by value.
 */
#include "tools/actordump/inf_write.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/checked_size.h"

namespace pixfmt {

InfWriteResult write_inf(const std::vector<uint32_t>& group_starts, const Bytes& tail, Bytes* out)
{
    out->clear();
    uint64_t values = 0, bytes = 0;
    // A tail of 4 bytes would read back as one more group start. At the limit, 1073741823 starts
    // take 4294967292 bytes, and a tail of 3 reaches UINT32_MAX.
    if (tail.size() > 3 || !checked_mul(uint64_t(group_starts.size()), 4, &values, UINT32_MAX) ||
        !checked_add(values, tail.size(), &bytes, UINT32_MAX))
        return InfWriteResult::TooLarge;
    if (!resize_checked(*out, bytes))
        return InfWriteResult::NoMemory;
    unsigned char* p = out->data();
    for (uint32_t start : group_starts) {
        p[0] = static_cast<unsigned char>(start);
        p[1] = static_cast<unsigned char>(start >> 8);
        p[2] = static_cast<unsigned char>(start >> 16);
        p[3] = static_cast<unsigned char>(start >> 24);
        p += 4;
    }
    std::copy(tail.begin(), tail.end(), p);
    return InfWriteResult::Ok;
}

Bytes inf_file(const std::vector<uint32_t>& group_starts)
{
    Bytes out;
    for (uint32_t start : group_starts)
        put_le32(out, start);
    return out;
}

}  // namespace pixfmt
