// What tells the 8bpp pairs apart: a TAB/DAT pair and a TAB/JTY pair have
// the same pixel file and encoding, and differ only in the size of an index
// entry, the entries before picture 0, the pixel file's extension and the
// words that name it.
#ifndef PICPAIR8_PAIR_FORMAT_H
#define PICPAIR8_PAIR_FORMAT_H

#include <cstdint>

#include "common/load_stage.h"

struct PAIR_FORMAT {
    uint32_t entry_size;       // bytes of one index entry: offset (4), width (1), height (1), unused rest
    uint32_t leading_entries;  // entries before picture 0, read and ignored
    const char* pixel_ext;     // extension of the pixel file: ".dat", ".jty"
    LOAD_STAGE pixel_stage;    // its stage; its file_kind names it in the reports: "DAT", "JTY"
    const char* offset_skip;   // the skip note for an offset outside the pixel file
    const char* count_words;   // after the pixel file's declared count: " pictures with 8bpp", " pictures"
};

// TAB of 6-byte entries after one leading entry, and a DAT file.
extern const PAIR_FORMAT kDatPair;
// TAB of 16-byte entries, none leading, and a JTY file.
extern const PAIR_FORMAT kJtyPair;

#endif
