// Level sprites: the INF group table that splits an 8bpp pair's pictures
// into groups, and the lookup from a sprite kind, facing angle, state and
// frame to one picture.
//
// INF file: unsigned 32-bit little-endian values, the first picture of
// groups 1, 2, ...; no header, no count, trailing 1 to 3 bytes ignored.
// Group 0 starts at picture 0; the last group ends at picture 65535.
#ifndef ACTORDUMP_LEVSPRITES_H
#define ACTORDUMP_LEVSPRITES_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct LEVSPRITESINF {
    uint32_t count = 0;            // groups: file length / 4 + 1
    std::vector<uint32_t> groups;  // count + 1 entries: 0, the file's values, 65535
};

struct LEVSPRITE_GETDATA {
    uint32_t main_num = 0;    // the selected picture; 0 when nothing was selected
    uint32_t overl_shot = 0;  // shot overlay picture
    uint32_t legs_num = 0;    // separate legs picture
    uint32_t head_num = 0;    // separate head picture
    int32_t flip = 0;         // 1: the picture of the mirror-image direction, shown flipped
};

enum LevSpriteType : int32_t {
    LEVSPR_AGENT = 0,
    LEVSPR_POLICEMAN = 1,
    LEVSPR_PUNK_MALE = 2,
    LEVSPR_PUNK_FEMALE = 3,
    LEVSPR_SCIENTIST = 4,
    LEVSPR_ADVERSARY = 5,
    LEVSPR_ZEALOT = 6,
    LEVSPR_HIGHPRIEST = 7,
    LEVSPR_CIVIL_BRFCSE = 8,
    LEVSPR_CIVIL_BRUNTT = 9,
    LEVSPR_CIVIL_BLONDE = 10,
    LEVSPR_CIVIL_LTJCKT = 11,
    LEVSPR_CIVIL_SHADY = 12,
    LEVSPR_SPIDER = 13,
};

enum LevSpriteState : int32_t {
    LSSTA_STANDING = 0,
    LSSTA_WALKING = 1,
    LSSTA_RUNNING = 2,
    LSSTA_PICKUP = 3,
    LSSTA_DYING_LAY = 4,
    LSSTA_DYING_SPLAT = 5,
    LSSTA_HIT = 6,
    LSSTA_DYING_HIT = 7,
    LSSTA_DEAD_LAY = 8,
    LSSTA_DEAD_SPLAT = 9,
    LSSTA_DROP_ITM = 10,
};

// Consecutive values, not bit masks.
enum LevSpriteFlags : int32_t {
    LSFL_CARRY_GUN = 0,
    LSFL_SHOOT_BULLET = 1,
    LSFL_SHOOT_ELECTRON = 2,
    LSFL_HAIR_BLONDE = 3,
    LSFL_HAIR_BRUNTT = 4,
    LSFL_HAIR_RED = 5,
};

// Result codes of the lookup and its pickers: the four of the lookup, and
// LEVSPRITE_NO_GROUP, the one code it adds to them.
enum : int {
    LEVSPRITE_FOUND = 0,
    LEVSPRITE_NO_TABLE = 1,       // no table given
    LEVSPRITE_NO_PICTURES = 2,    // the kind and state have no pictures
    LEVSPRITE_NO_GROUP = 3,       // the table has too few groups for the kind and state
    LEVSPRITE_OUTSIDE_GROUP = 9,  // the computed picture is not below the group's end, or no
                                  // picture can be computed (the angle is not finite, or its
                                  // quotient by pi is outside 32 bits)
};

// LoadResult codes:
//   0 loaded   1 cannot open (record untouched)   2 cannot allocate (count set),
//   or a length beyond 32 bits (record empty)   3 no record given.
// A value the read cannot deliver (the file shrank) is 0.
int read_levsprites_inf(LEVSPRITESINF* levsprinf, const char* fname);
void free_levsprites_inf(LEVSPRITESINF* levsprinf);

// The table from an INF file's `size` bytes held in memory (an unpacked
// file); the trailing 1 to 3 bytes are ignored. LoadResult codes:
//   0 loaded   2 cannot allocate (groups empty), or more than 32 bits of
//   bytes (record empty)   3 no record given.
int parse_levsprites_inf(LEVSPRITESINF* levsprinf, const unsigned char* data, size_t size);

// Sets sprite->main_num to 0 first, whatever the result; then selects a
// picture. Returns one of the LEVSPRITE_ codes above:
//   0 found   1 no table   2 the kind and state have no pictures
//   3 the table has too few groups for them
//   9 the picture lies outside its group; also for an angle that gives no
//     direction, and then only main_num is written
// Only codes 0 and 9 from a picker write the other fields.
int get_levsprite(LEVSPRITE_GETDATA* sprite, const LEVSPRITESINF* levsprinf, int32_t type, float angle, int32_t state,
                  int32_t flags, uint32_t framenum);

// Pickers over the group [start_spnum, end_spnum) for direction ang_num
// (-4..4): 0 and main_num set, or 9 with main_num unchanged.
int get_levsprite_simple_walking(LEVSPRITE_GETDATA* sprite, uint32_t start_spnum, uint32_t end_spnum, int32_t ang_num,
                                 int32_t flags, uint32_t framenum);
int get_levsprite_simple_dropping(LEVSPRITE_GETDATA* sprite, uint32_t start_spnum, uint32_t end_spnum, int32_t ang_num,
                                  int32_t flags, uint32_t framenum);

// The facing angle in units of pi, brought into 0..2, and its direction
// number -4..4. False, *angle_normalized untouched, when the angle is not
// finite or its quotient by pi is outside 32 bits.
bool levsprite_angle_normalized(float angle, float* angle_normalized);
int32_t levsprite_direction(float angle_normalized);

#endif
