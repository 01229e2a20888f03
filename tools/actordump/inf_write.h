// The INF group table of a level sprite pair, written from its groups: the
// first picture of groups 1, 2, ... as unsigned 32-bit little-endian
// values, nothing before them (group 0 starts at picture 0, the last group
// ends where the reader's table ends), and after them the 1 to 3 bytes a
// file may hold past its last whole value, which readers ignore. A table
// read from a file and written again with those bytes is the file's bytes.
#ifndef ACTORDUMP_INF_WRITE_H
#define ACTORDUMP_INF_WRITE_H

#include <cstdint>
#include <vector>

#include "common/encoded_picture.h"

namespace pixfmt {

enum class InfWriteResult {
    Ok,
    TooLarge,  // more values than a file of under 4 GiB holds, as the readers' lengths are 32-bit; or a
               // tail of more than 3 bytes
    NoMemory,
};

// The table's bytes, then `tail` (at most 3 bytes; more are TooLarge), into
// *out (replacing what it held). On any result but Ok *out is left empty.
InfWriteResult write_inf(const std::vector<uint32_t>& group_starts, const Bytes& tail, Bytes* out);

// An INF group table: the first picture of groups 1, 2, ... as 32-bit values.
Bytes inf_file(const std::vector<uint32_t>& group_starts);

}  // namespace pixfmt

#endif
