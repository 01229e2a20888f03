/*
 * Packs a list of 32-bit start values into a byte buffer, four bytes each, with no header or count
 * before them.
 */
#include "formats/inf_write.h"

#include <new>
#include <stdexcept>

#include "common/checked_size.h"

namespace pixfmt {

InfWriteResult write_inf(const std::vector<uint32_t>& group_starts, Bytes* out)
{
    out->clear();
    uint64_t bytes = 0;
    if (!checked_mul(uint64_t(group_starts.size()), 4, &bytes, UINT32_MAX))
        return InfWriteResult::TooLarge;
    if (!resize_checked(*out, bytes))
        return InfWriteResult::NoMemory;
    unsigned char* p = out->data();
    for (uint32_t start : group_starts) {
        // Shifting fixes the order as least significant byte first on any machine: 0x00012345 goes
        // out as 45 23 01 00.
        p[0] = static_cast<unsigned char>(start);
        p[1] = static_cast<unsigned char>(start >> 8);
        p[2] = static_cast<unsigned char>(start >> 16);
        p[3] = static_cast<unsigned char>(start >> 24);
        p += 4;
    }
    return InfWriteResult::Ok;
}

}  // namespace pixfmt
