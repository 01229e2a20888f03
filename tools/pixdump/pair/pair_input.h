// A found pair opened for decoding, its files read whole (and unpacked, when
// RNC-packed), as its kind's module opens it (pair_kinds.h): an 8bpp or
// JTY pair as the 8bpp driver holds it (the index and the pixel file), a
// 4bpp pair as the 4bpp walk reads it (both files' bytes).
#ifndef PIXDUMP_PAIR_INPUT_H
#define PIXDUMP_PAIR_INPUT_H

#include <cstdint>
#include <string>

#include "common/byte_buffer.h"
#include "picpair8/pair_index.h"
#include "picpair8/picpair8.h"
#include "tools/pixdump/pair/pair_files.h"

namespace pixdump {

struct OpenedPair {
    PairFiles files;
    PairKind kind = PairKind::Unknown;  // never unknown once opened
    uint32_t count = 0;  // the TAB's whole entries (4bpp: after the leading one; the walk may end before)
    int tab_rnc = 0;     // the RNC method the TAB was packed with (1 or 2), 0: not packed
    int pixel_rnc = 0;   // the same for the pixel file
    // The TAB file's bytes (unpacked), every kind: what its entries hold
    // beside the pictures' places and sizes is read from them. 4bpp: under
    // 2 GiB, as the walk holds lengths and offsets.
    ByteBuffer tab_bytes;
    // 8bpp and JTY
    PAIR_INDEX index;
    DATFILE dat;
    // 4bpp: under 2 GiB
    ByteBuffer dat_bytes;
};

// The most bytes a pair's file may hold: its lengths and offsets are 32-bit.
constexpr size_t kLargestPairFile = UINT32_MAX;

// The whole file `path` into *bytes (an RNC-packed one unpacked), when it
// is no longer than `limit` bytes: measured before a byte is read, and
// never read past the limit nor past its measured size, whatever size the
// file reports.
//   0 read; 1 it cannot be read (reported with the system's reason);
//   2 longer than `limit` (not reported: the caller says what it is not)
// `rnc_method`, when given, is set to the RNC method the file was packed
// with (1 or 2), or 0 for a file that was not packed.
int read_input(const std::string& path, ByteBuffer* bytes, size_t limit, int* rnc_method = nullptr);

// The note for a packed file whose unpacked bytes start with an RNC header
// again (read_input gives it, and the game-folder list).
void report_packed_twice(const std::string& path);

// The RNC method (1 or 2) the file `path` is packed with, read from its
// first four bytes; 0 when it is not packed, is a pipe or cannot be read
// (its reading, when it comes, says why).
int rnc_method_of(const std::string& path);

// Opens the pair, its kind found from the DAT's first word where `files`
// leaves it open.
//   0 opened; 1 a file cannot be read or is no TAB or pixel file (reported)
int open_pair(const PairFiles& files, OpenedPair* pair);

// find_pair and open_pair for the PAIR argument and the --kind option
// (empty when not given; already checked to be a kind's name).
//   0 opened; 1 missing, unreadable, no pair (reported); 2 a usage error (reported)
int find_and_open_pair(const std::string& argument, const std::string& kind, OpenedPair* pair);

// find_and_open_pair, then the palette's path for the -p option (empty when
// not given; find_palette in palette_file.h).
//   0 both found; 1 missing, unreadable, no pair (reported); 2 a usage error (reported)
int open_pair_and_find_palette(const std::string& argument, const std::string& kind, const std::string& palette_option,
                               OpenedPair* pair, std::string* palette_path);

}  // namespace pixdump

#endif
