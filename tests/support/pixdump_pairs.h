// Pairs for the tests of pixdump, made with the project's own writers:
// pictures that each expose a fault (an asymmetric one 5 wide that draws
// index 0, one that draws every index), an 8bpp pair of every kind of entry
// (clean, skipped, shared, a leak, cut short), JTY and 4bpp pairs.
#ifndef TESTS_SUPPORT_PIXDUMP_PAIRS_H
#define TESTS_SUPPORT_PIXDUMP_PAIRS_H

#include <map>
#include <string>
#include <vector>

#include "formats/picture_image.h"
#include "testdata/builders.h"

namespace testing_support {
namespace pairs {

using pixfmt::Bytes;
using pixfmt::Picture;

// An asymmetric picture 5 wide (no multiple of 4), drawing index 0 too: its
// transparent pixels need another index.
extern const Picture kDrawsZero;
// Transparent pixels under index 0, which it does not draw.
extern const Picture kSprite;
// No transparent pixel at all.
extern const Picture kSolid;

// Every index drawn, and transparent pixels too: 17 x 16, the last row's
// last pixel transparent.
Picture all_indices();

struct PairBytes {
    Bytes tab, dat;
};

// An 8bpp pair of six entries: kSprite, kDrawsZero, an offset past the DAT
// file, kSprite again at the same offset, a colour leak, and kSolid cut
// short by the end of the file.
PairBytes mixed_pair8();

PairBytes pair8(const std::vector<Picture>& pictures);

PairBytes jty_pair(const std::vector<Picture>& pictures);

// A 4bpp pair: a 16 x 2 picture, one 20 wide (raised to 24), an entry of
// height 0, then an offset past the DAT file where the walk ends.
PairBytes pair4();

// 3000 sprites 40 to 89 wide and 40 high: a pair whose extraction or
// sheets last long enough to be stopped part-way.
PairBytes long_pair8();

// 70 pictures 8 x 255, picture k all of index k % 9 + 1.
std::vector<Picture> tall_pictures();

// The sample palette, 6-bit.
extern const Bytes kPalette;

// kPalette as extract and the sheets scale it (x 4).
pixfmt::Rgb256 scaled_palette();

// <base>.tab, <base>.dat and <base>.pal.
std::map<std::string, Bytes> files8(const PairBytes& p, const std::string& base = "a");

}  // namespace pairs
}  // namespace testing_support

#endif
