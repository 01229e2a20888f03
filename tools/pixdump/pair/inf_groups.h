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

// The table of the INF file `path` (unpacked in memory when RNC-packed),
// and the 1 to 3 bytes after its last whole value into *tail.
//   true; false when it cannot be read (reported)
bool read_inf(const std::string& path, LEVSPRITESINF* table, std::vector<unsigned char>* tail);

// The file's values, the first picture of groups 1, 2, ...
std::vector<uint32_t> inf_values(const LEVSPRITESINF& table);

}  // namespace pixdump

#endif
