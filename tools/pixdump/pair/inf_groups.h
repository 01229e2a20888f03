// The INF group table beside a pair (base name + ".inf", found ignoring
// case) or named by --inf: found, read, and its groups as the manifest
// records them.
#ifndef PIXDUMP_PAIR_INF_GROUPS_H
#define PIXDUMP_PAIR_INF_GROUPS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/actordump/levsprites.h"

namespace pixdump {

enum class InfFind {
    Found,   // *path set
    None,    // no --inf, and no INF file beside the pair
    Failed,  // --inf names no file (reported)
};

// `option`: the --inf argument, empty when not given.
InfFind find_inf(const std::string& option, const std::string& pair_base, std::string* path);

// The most values an INF file is read for: a group begins at a picture
// number, and the last group ends at picture 65535 whatever the file holds,
// so a file of more values holds more groups than there are pictures to
// begin them (and more than a manifest records).
constexpr uint64_t kInfMostValues = 65536;

enum class InfRead {
    Read,     // *table and *tail filled
    TooMany,  // more than kInfMostValues values, measured before a byte past its first 18 was read; not reported
    Failed,   // it cannot be read (reported)
};

// The table of the INF file `path` (unpacked in memory when RNC-packed),
// and the 1 to 3 bytes after its last whole value into *tail. The file is
// measured first (a packed one by its header's unpacked length), and none
// of more than kInfMostValues values is read or unpacked: *values receives
// how many it holds.
InfRead read_inf(const std::string& path, LEVSPRITESINF* table, std::vector<unsigned char>* tail, uint64_t* values);

// "<file>: <what>: N groups, more than the 65536 ..." for read_inf's TooMany.
void report_too_many_groups(const std::string& path, const std::string& what, uint64_t values);

// The file's values, the first picture of groups 1, 2, ...
std::vector<uint32_t> inf_values(const LEVSPRITESINF& table);

}  // namespace pixdump

#endif
