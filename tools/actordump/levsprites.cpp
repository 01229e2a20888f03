/*
 * Loads an INF group table and picks an object's picture from its type, state, angle and frame
 * counter. The file reader hands whole 32-bit values to the parser, which puts group 0's start
 * before them and an end mark after them, so that group g runs from entry g up to entry g + 1. The
 * lookup turns the angle into a signed direction, chooses a group and a picker, and accepts a
 * picture number only below the group's end.
 */
#include "tools/actordump/levsprites.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "common/byteorder.h"
#include "common/checked_size.h"
#include "common/files.h"
#include "common/load_stage.h"
#include "common/stdio_file.h"

int read_levsprites_inf(LEVSPRITESINF* levsprinf, const char* fname)
{
    if (levsprinf == nullptr)
        return LOAD_NO_RECORD;
    StdioFile file = open_regular_input(fname);
    if (!file)
        return LOAD_CANNOT_OPEN;
    // The group starts are 32-bit picture numbers read from a 32-bit length.
    const int64_t size = file_length_opened64(file.get());
    if (size < 0 || size > int64_t(UINT32_MAX)) {
        *levsprinf = LEVSPRITESINF{};
        return LOAD_CANNOT_HOLD;
    }
    const uint32_t length = uint32_t(size);
    std::vector<unsigned char> values;
    if (!resize_checked(values, uint64_t{length / 4} * 4)) {
        *levsprinf = LEVSPRITESINF{};
        // The count is kept although no groups are held; get_levsprite also checks the vector's
        // size, so it does not index them.
        levsprinf->count = length / 4 + 1;
        return LOAD_CANNOT_HOLD;
    }
    // Values the read does not deliver stay 0.
    const size_t got = fread(values.data(), 1, values.size(), file.get());
    static_cast<void>(got);
    return parse_levsprites_inf(levsprinf, values.data(), values.size());
}

// 8 bytes holding 40 and 90 give count 3 and groups 0, 40, 90, 0xFFFF. With size 0 data is not
// read and group 0 alone remains.
int parse_levsprites_inf(LEVSPRITESINF* levsprinf, const unsigned char* data, size_t size)
{
    if (levsprinf == nullptr)
        return LOAD_NO_RECORD;
    if (uint64_t{size} > UINT32_MAX) {
        *levsprinf = LEVSPRITESINF{};
        return LOAD_CANNOT_HOLD;
    }
    levsprinf->count = uint32_t(size) / 4 + 1;
    if (!resize_checked(levsprinf->groups, uint64_t{levsprinf->count} + 1)) {
        levsprinf->groups = std::vector<uint32_t>();
        return LOAD_CANNOT_HOLD;
    }
    levsprinf->groups[0] = 0;
    for (uint32_t num = 1; num < levsprinf->count; ++num)
        levsprinf->groups[num] = static_cast<uint32_t>(read_long_le_buf(&data[size_t{num - 1} * 4]));
    // The last group has no stored end, so this mark bounds it; it is not the number of pictures
    // loaded.
    levsprinf->groups[levsprinf->count] = 0xFFFF;
    return LOAD_OK;
}

void free_levsprites_inf(LEVSPRITESINF* levsprinf)
{
    if (levsprinf != nullptr)
        *levsprinf = LEVSPRITESINF{};
}

// The result counts half turns, from 0 to 2 with both ends possible: -2.5 has k = 1 and gains 4,
// giving 1.5, while 2.5 loses 2, giving 0.5. On false *angle_normalized is not written.
bool levsprite_angle_normalized(float angle, float* angle_normalized)
{
    constexpr double kPi = 3.141592653589793;
    // Every step is worked in double precision and stored back in single.
    float an = static_cast<float>(double{angle} / kPi);
    // The truncation to 32 bits must be defined.
    if (!std::isfinite(an) || an < -2147483648.0f || an >= 2147483648.0f)
        return false;
    if (an < 0) {
        const int64_t k = std::llabs(static_cast<int64_t>(static_cast<int32_t>(an))) / 2;
        an = static_cast<float>(double{an} + 2.0 * double(k + 1));
    }
    if (an > 2) {
        const int64_t k = std::llabs(static_cast<int64_t>(static_cast<int32_t>(an))) / 2;
        an = static_cast<float>(double{an} - 2.0 * double(k));
    }
    *angle_normalized = an;
    return true;
}

// Maps 0 to 2 onto -4 to 4: 0.5 gives floor(2.5) - 4 = -2, and 1 gives 0.
int32_t levsprite_direction(float angle_normalized)
{
    // A value on a sector boundary belongs to the higher sector.
    return static_cast<int32_t>(std::floor(double{angle_normalized} * 4.0 + 0.5)) - 4;
}

namespace {

int store_if_inside(LEVSPRITE_GETDATA* sprite, uint32_t main_num, uint32_t end_spnum)
{
    sprite->overl_shot = 0;
    sprite->legs_num = 0;
    sprite->head_num = 0;
    if (main_num < end_spnum) {
        sprite->main_num = main_num;
        return LEVSPRITE_FOUND;
    }
    return LEVSPRITE_OUTSIDE_GROUP;
}

}  // namespace

// 5 directions of 6 frames, direction 0 first.
int get_levsprite_simple_walking(LEVSPRITE_GETDATA* sprite, uint32_t start_spnum, uint32_t end_spnum, int32_t ang_num,
                                 int32_t /*flags*/, uint32_t framenum)
{
    // Directions -2 and 2 share a row and differ only in flip: start 100, direction -2 and frame 8
    // give 100 + 12 + 2 = 114, flipped.
    sprite->flip = ang_num < 0 ? 1 : 0;
    const uint32_t direction = static_cast<uint32_t>(ang_num < 0 ? -ang_num : ang_num);
    return store_if_inside(sprite, start_spnum + 6 * direction + framenum % 6, end_spnum);
}

// After the 30 walking pictures: 2 views of 3 frames, played 0 1 2 1 0.
int get_levsprite_simple_dropping(LEVSPRITE_GETDATA* sprite, uint32_t start_spnum, uint32_t end_spnum, int32_t ang_num,
                                  int32_t /*flags*/, uint32_t framenum)
{
    sprite->flip = ang_num < 0 ? 1 : 0;
    // The range is not symmetric: -2 takes view 1 flipped, 2 takes view 0 unflipped.
    const uint32_t view = (ang_num >= -2 && ang_num <= 1) ? 1 : 0;
    // Steps 3 and 4 fold back to frames 1 and 0, so frame 0 shows twice running where the cycle
    // restarts.
    uint32_t frame = framenum % 5;
    if (frame > 2)
        frame = 4 - frame;
    return store_if_inside(sprite, start_spnum + 30 + 3 * view + frame, end_spnum);
}

int get_levsprite(LEVSPRITE_GETDATA* sprite, const LEVSPRITESINF* levsprinf, int32_t type, float angle, int32_t state,
                  int32_t flags, uint32_t framenum)
{
    // Cleared before the checks, so every failure leaves main_num 0; the early returns leave the
    // other fields as they were.
    sprite->main_num = 0;
    if (levsprinf == nullptr)
        return LEVSPRITE_NO_TABLE;
    float angle_normalized = 0;
    // No direction, so no picture can be computed.
    if (!levsprite_angle_normalized(angle, &angle_normalized))
        return LEVSPRITE_OUTSIDE_GROUP;
    const int32_t ang_num = levsprite_direction(angle_normalized);

    using Picker = int (*)(LEVSPRITE_GETDATA*, uint32_t, uint32_t, int32_t, int32_t, uint32_t);
    uint32_t group = 0;
    Picker picker = nullptr;
    if (type == LEVSPR_HIGHPRIEST && state == LSSTA_WALKING) {
        group = 32;
        picker = get_levsprite_simple_walking;
    } else if (type == LEVSPR_HIGHPRIEST && state == LSSTA_DROP_ITM) {
        // Dropping shares the walking group, which needs 36 pictures for all its frames to be
        // found: 30 + 3 + 2 is the highest offset.
        group = 32;
        picker = get_levsprite_simple_dropping;
    } else if (type == LEVSPR_SCIENTIST && state == LSSTA_WALKING) {
        group = 29;
        picker = get_levsprite_simple_walking;
    } else if (type == LEVSPR_ZEALOT && state == LSSTA_WALKING) {
        group = 11;
        picker = get_levsprite_simple_walking;
    } else {
        return LEVSPRITE_NO_PICTURES;
    }
    // Entries g and g + 1 exist only for a group below count.
    if (group >= levsprinf->count || size_t{group} + 1 >= levsprinf->groups.size())
        return LEVSPRITE_NO_GROUP;
    return picker(sprite, levsprinf->groups[group], levsprinf->groups[group + 1], ang_num, flags, framenum);
}
