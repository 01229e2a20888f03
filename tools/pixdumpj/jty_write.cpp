/*
 * Builds the index in memory, each entry's fields followed by its `rest`.
 */
#include "tools/pixdumpj/jty_write.h"

namespace pixfmt {

Bytes jty_tab_file(const std::vector<IndexEntry>& entries)
{
    Bytes out;
    // Sets capacity only: three entries reserve 48 bytes.
    out.reserve(16 * entries.size());
    for (const IndexEntry& entry : entries) {
        put_tab_entry(out, entry);
        out.insert(out.end(), entry.rest.begin(), entry.rest.end());
    }
    return out;
}

}  // namespace pixfmt
