// Pairs of every kind for the tests of pixdump, built with the format
// writers: asymmetric pictures, widths that are no multiple of 4, skipped,
// shared, damaged and empty entries.
#ifndef TESTS_SUPPORT_PAIR_FIXTURES_H
#define TESTS_SUPPORT_PAIR_FIXTURES_H

#include <map>
#include <string>
#include <vector>

#include "formats/writers.h"

namespace testing_support {

// An asymmetric picture 5 wide (no multiple of 4), drawing index 0 too: its
// transparent pixels need another index.
extern const pixfmt::Picture kDrawsZero;
// Transparent pixels under index 0, which it does not draw.
extern const pixfmt::Picture kSprite;
// No transparent pixel at all.
extern const pixfmt::Picture kSolid;
// The palette of the fixtures: red and blue differ at every entry.
extern const pixfmt::Bytes kPalette;

// Every index drawn, and transparent pixels too: 17 x 16, the last row's
// last pixel transparent.
pixfmt::Picture all_indices();

struct PairBytes {
    pixfmt::Bytes tab, dat;
};

// An 8bpp pair of six entries: kSprite, kDrawsZero, an offset past the DAT
// file, kSprite again at the same offset, a colour leak, and kSolid cut
// short by the end of the file.
PairBytes mixed_pair8();

// An 8bpp pair of the pictures, one after another.
PairBytes pair8(const std::vector<pixfmt::Picture>& pictures);

// A JTY pair of the pictures (bytes 6 to 15 of its entries not zero).
PairBytes jty_pair(const std::vector<pixfmt::Picture>& pictures);

// A 4bpp pair: a 16 x 2 picture, one 20 wide (raised to 24), an entry of
// height 0, then an offset past the DAT file where the walk ends.
PairBytes pair4();

// The pair's files named base.tab, base.dat and base.pal (kPalette).
std::map<std::string, pixfmt::Bytes> files8(const PairBytes& p, const std::string& base = "a");

}  // namespace testing_support

#endif
