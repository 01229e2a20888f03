/*
 * Constant records that give the index reader its entry layout and the pair driver its stage and
 * report wording.
 */
#include "picpair8/pair_format.h"

const PAIR_FORMAT kDatPair = {
    6,
    1,
    ".dat",
    {"Reading DAT file ...", "DAT", "DAT", 2, 0},
    " Skipped - Picture offset out of DAT filesize.\n",
    " pictures with 8bpp",
};

const PAIR_FORMAT kJtyPair = {
    16,
    0,
    ".jty",
    {"Reading JTY file ...", "JTY", "JTY", 2, 0},
    " Skipped - Picture offset out of JTY filesize.\n",
    " pictures",
};
