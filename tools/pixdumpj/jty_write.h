// The JTY index as `pixdump pack` writes it, the inverse of the JTY layout
// the index reader holds (picpair8/pair_format.h).
#ifndef PIXDUMPJ_JTY_WRITE_H
#define PIXDUMPJ_JTY_WRITE_H

#include <vector>

#include "picpair8/pair_write.h"

namespace pixfmt {

// A JTY TAB index: 16-byte entries, no leading entry; bytes 6 to 15 of each
// entry, which readers ignore, are its `rest`.
Bytes jty_tab_file(const std::vector<IndexEntry>& entries);

}  // namespace pixfmt

#endif
