// The INF group table with the sprite lookup over arbitrary tables, kinds,
// states, angles and frames: results only from the lookup's codes, main_num
// 0 unless a picture was found, and a found picture inside its group.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "tools/actordump/levsprites.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    fuzzsup::Input in(raw, size);
    const int32_t type = int32_t(in.u8()) - 2;
    const int32_t state = int32_t(in.u8()) - 2;
    const uint32_t bits = in.u32();
    float angle;
    memcpy(&angle, &bits, sizeof angle);
    const uint32_t framenum = in.u32();
    const fuzzsup::Bytes inf = in.rest();
    const std::string name = fuzzsup::write_work_file("f.inf", inf);

    LEVSPRITESINF table;
    FUZZ_CHECK(read_levsprites_inf(&table, name.c_str()) == 0);
    FUZZ_CHECK(table.count == inf.size() / 4 + 1 && table.groups.size() == table.count + 1);
    FUZZ_CHECK(table.groups[0] == 0 && table.groups[table.count] == 0xFFFF);

    LEVSPRITE_GETDATA sprite;
    const int result = get_levsprite(&sprite, &table, type, angle, state, 0, framenum);
    FUZZ_CHECK(result == 0 || result == 2 || result == 3 || result == 9);
    if (result != 0) {
        FUZZ_CHECK(sprite.main_num == 0);
    } else {
        const uint32_t group = type == LEVSPR_SCIENTIST ? 29 : type == LEVSPR_ZEALOT ? 11 : 32;
        FUZZ_CHECK(group < table.count);
        FUZZ_CHECK(sprite.main_num < table.groups[group + 1]);
        FUZZ_CHECK(sprite.main_num - table.groups[group] < 36);  // the 36 pictures a group can name
    }
    float normalized = -1;
    if (levsprite_angle_normalized(angle, &normalized)) {
        FUZZ_CHECK(normalized >= 0 && normalized <= 2);
        const int32_t ang_num = levsprite_direction(normalized);
        FUZZ_CHECK(ang_num >= -4 && ang_num <= 4);
    } else {
        FUZZ_CHECK(!std::isfinite(angle) || std::fabs(double(angle) / 3.141592653589793) >= 2147483520.0);
    }
    return 0;
}
