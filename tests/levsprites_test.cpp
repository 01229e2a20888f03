// The INF group table and the level sprite lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testdata/builders.h"
#include "tests/support/tool_run.h"
#include "tools/actordump/levsprites.h"

using pixfmt::Bytes;
using testing_support::TempDir;

namespace {

// Checks the path from a table of group starts, through an angle, to one picture number and its
// flip. Tables are either read from small files in a temporary folder or built in memory with the
// same layout. An angle is normalised to a value from 0 to 2, that value gives one of nine
// directions from -4 to 4, and the pickers turn direction and frame into an offset added to the
// group's start. The helpers give groups known starts, so the expected picture numbers can be
// worked out by hand.
constexpr double kPi = 3.141592653589793;

// Lays the table out as the reader does: 0 for group 0, the given starts, then 0xFFFF as a closing
// end. With {5, 10, 15} groups holds 0, 5, 10, 15, 65535 and count is 4, so groups always has one
// entry more than count.
LEVSPRITESINF table_of(std::vector<uint32_t> starts)
{
    LEVSPRITESINF t;
    t.count = uint32_t(starts.size()) + 1;
    t.groups.push_back(0);
    t.groups.insert(t.groups.end(), starts.begin(), starts.end());
    t.groups.push_back(0xFFFF);
    return t;
}

// 40 groups of 40 pictures each: group g starts at 40 g.
LEVSPRITESINF forty_groups()
{
    std::vector<uint32_t> starts;
    // Begins at 1 because table_of supplies group 0 itself. The 39 starts, 40 to 1560, therefore
    // make 40 groups.
    for (uint32_t g = 1; g < 40; ++g)
        starts.push_back(40 * g);
    return table_of(starts);
}

}  // namespace

TEST(LevspritesInf, FileSizes)
{
    struct Case {
        Bytes file;
        std::vector<uint32_t> groups;
    };
    // A file holds little-endian 32-bit starts from group 1 on, and leftover bytes that do not
    // fill a word are dropped: 10 bytes give two starts and so three groups. A start such as
    // 0xFFFFFFF0, beyond the closing 0xFFFF, is kept as read.
    const Case cases[] = {
        {{}, {0, 0xFFFF}},
        {{1}, {0, 0xFFFF}},
        {{1, 2, 3}, {0, 0xFFFF}},
        {pixfmt::concat({pixfmt::le32(7), pixfmt::le32(0xFFFFFFF0), Bytes{9, 9}}), {0, 7, 0xFFFFFFF0, 0xFFFF}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("a.inf", c.file);
        LEVSPRITESINF t;
        ASSERT_EQ(read_levsprites_inf(&t, dir.file("a.inf").c_str()), 0);
        // The closing 0xFFFF is an end and not a group, hence one less than the entries.
        EXPECT_EQ(t.count, c.groups.size() - 1) << c.file.size() << " bytes";
        EXPECT_EQ(t.groups, c.groups) << c.file.size() << " bytes";
        free_levsprites_inf(&t);
        EXPECT_TRUE(t.groups.empty());
    }
    // A file that cannot be opened must leave the caller's table alone; the 5 would show any write
    // to count.
    LEVSPRITESINF untouched;
    untouched.count = 5;
    EXPECT_EQ(read_levsprites_inf(&untouched, dir.file("none.inf").c_str()), 1);
    EXPECT_EQ(untouched.count, 5u);
    // The file still exists from the loop, so the 3 comes from the null table and not from a
    // missing file.
    EXPECT_EQ(read_levsprites_inf(nullptr, dir.file("a.inf").c_str()), 3);
    free_levsprites_inf(nullptr);
}

TEST(LevspriteAngle, NormalisationAndDirection)
{
    struct Case {
        const char* what;
        float angle;
        float normalized;
        int32_t ang_num;
    };
    // The normalised value is the angle over pi, brought into 0 to 2 by whole turns: -pi/2 gives
    // -0.5, then 1.5. Both ends of the range occur, since 4 pi gives 0 but -4 pi gives 2, and they
    // yield different directions, -4 and 4.
    const Case cases[] = {
        {"pi", float(kPi), 1.0f, 0},
        {"pi in single precision", 3.14159274f, 1.0f, 0},
        {"0", 0.0f, 0.0f, -4},
        {"2 pi", float(2 * kPi), 2.0f, 4},
        {"-2 pi: exact negative even multiples give 2", float(-2 * kPi), 2.0f, 4},
        {"4 pi", float(4 * kPi), 0.0f, -4},
        {"3 pi", float(3 * kPi), 1.0f, 0},
        {"-pi", float(-kPi), 1.0f, 0},
        {"-pi/2", float(-kPi / 2), 1.5f, 2},
        {"5 pi/2", float(5 * kPi / 2), 0.5f, -2},
        {"-4 pi", float(-4 * kPi), 2.0f, 4},
        {"a quotient just inside 32 bits", float(2147483520.0 * kPi), 0.0f, -4},
    };
    for (const Case& c : cases) {
        float normalized = -1;
        ASSERT_TRUE(levsprite_angle_normalized(c.angle, &normalized)) << c.what;
        EXPECT_FLOAT_EQ(normalized, c.normalized) << c.what;
        // Uses the computed value rather than the expected one, so rounding in the first step that
        // crossed a sector boundary would show here.
        EXPECT_EQ(levsprite_direction(normalized), c.ang_num) << c.what;
    }
}

// A value on a sector boundary belongs to the higher sector.
TEST(LevspriteAngle, SectorBoundaries)
{
    // Sectors are 0.25 wide and centred on multiples of 0.25, which matches floor((value + 0.125)
    // / 0.25) - 4: 0.375 gives 2 - 4 = -2. Directions -4 and 4 get only half a sector each, at the
    // two ends of the range.
    const std::pair<float, int32_t> cases[] = {
        {0.0f, -4},   {0.1249f, -4}, {0.125f, -3}, {0.375f, -2}, {0.625f, -1}, {0.875f, 0},
        {1.0f, 0},    {1.1249f, 0},  {1.125f, 1},  {1.375f, 2},  {1.625f, 3},  {1.8749f, 3},
        {1.875f, 4},  {2.0f, 4},
    };
    for (const auto& [normalized, ang_num] : cases)
        EXPECT_EQ(levsprite_direction(normalized), ang_num) << normalized;
}

TEST(Levsprite, ResultCodesAndWhatTheyLeave)
{
    const LEVSPRITESINF t = forty_groups();
    const LEVSPRITESINF small = table_of({5, 10, 15});  // 4 groups
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        const LEVSPRITESINF* table;
        int32_t type;
        float angle;
        int32_t state;
        int result;
    };
    // The small table fails because the high priest uses group 32 and the zealot group 11, while
    // it has only 4 groups. 1e10 over pi is about 3.18e9, past the signed 32-bit limit of
    // 2147483647, so it is refused like the infinities.
    const Case cases[] = {
        {"no table", nullptr, LEVSPR_HIGHPRIEST, 0, LSSTA_WALKING, LEVSPRITE_NO_TABLE},
        {"agent", &t, LEVSPR_AGENT, 0, LSSTA_WALKING, LEVSPRITE_NO_PICTURES},
        {"policeman", &t, LEVSPR_POLICEMAN, 0, LSSTA_WALKING, LEVSPRITE_NO_PICTURES},
        {"spider", &t, LEVSPR_SPIDER, 0, LSSTA_WALKING, LEVSPRITE_NO_PICTURES},
        {"high priest running", &t, LEVSPR_HIGHPRIEST, 0, LSSTA_RUNNING, LEVSPRITE_NO_PICTURES},
        {"scientist dropping", &t, LEVSPR_SCIENTIST, 0, LSSTA_DROP_ITM, LEVSPRITE_NO_PICTURES},
        {"zealot dropping", &t, LEVSPR_ZEALOT, 0, LSSTA_DROP_ITM, LEVSPRITE_NO_PICTURES},
        {"too few groups for the high priest", &small, LEVSPR_HIGHPRIEST, 0, LSSTA_WALKING, LEVSPRITE_NO_GROUP},
        {"too few groups for the zealot", &small, LEVSPR_ZEALOT, 0, LSSTA_WALKING, LEVSPRITE_NO_GROUP},
        {"not a number", &t, LEVSPR_HIGHPRIEST, std::nanf(""), LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"infinite", &t, LEVSPR_HIGHPRIEST, inf, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"minus infinite", &t, LEVSPR_HIGHPRIEST, -inf, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"1e30", &t, LEVSPR_HIGHPRIEST, 1e30f, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"-1e30", &t, LEVSPR_HIGHPRIEST, -1e30f, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"quotient above 32 bits", &t, LEVSPR_HIGHPRIEST, 1e10f, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"quotient below 32 bits", &t, LEVSPR_HIGHPRIEST, -1e10f, LSSTA_WALKING, LEVSPRITE_OUTSIDE_GROUP},
        {"high priest walking", &t, LEVSPR_HIGHPRIEST, 0, LSSTA_WALKING, LEVSPRITE_FOUND},
    };
    for (const Case& c : cases) {
        LEVSPRITE_GETDATA sprite;
        // Distinct non-zero marks make it visible which fields a failed lookup touches.
        sprite.main_num = 77;
        sprite.overl_shot = sprite.legs_num = sprite.head_num = 55;
        sprite.flip = 66;
        EXPECT_EQ(get_levsprite(&sprite, c.table, c.type, c.angle, c.state, 0, 0), c.result) << c.what;
        if (c.result == LEVSPRITE_FOUND)
            continue;
        EXPECT_EQ(sprite.main_num, 0u) << c.what;
        EXPECT_EQ(sprite.overl_shot, 55u) << c.what << ": only main_num is written";
        EXPECT_EQ(sprite.flip, 66) << c.what;
    }
}

// With starts at 40 g, the expected number shows which group was picked: 32 for the high priest,
// 29 for the scientist, 11 for the zealot. Dropping at direction 0 adds 30 for the walking
// pictures and 3 for the second view, hence 33.
TEST(Levsprite, DispatchedGroups)
{
    const LEVSPRITESINF t = forty_groups();
    struct Case {
        int32_t type, state;
        uint32_t main_num;
    };
    // Angle pi: direction 0, no flip; frame 0.
    for (const Case& c : {Case{LEVSPR_HIGHPRIEST, LSSTA_WALKING, 32 * 40}, Case{LEVSPR_SCIENTIST, LSSTA_WALKING, 29 * 40},
                          Case{LEVSPR_ZEALOT, LSSTA_WALKING, 11 * 40},
                          Case{LEVSPR_HIGHPRIEST, LSSTA_DROP_ITM, 32 * 40 + 33}}) {
        LEVSPRITE_GETDATA sprite;
        ASSERT_EQ(get_levsprite(&sprite, &t, c.type, 3.14159274f, c.state, LSFL_HAIR_RED, 0), 0);
        EXPECT_EQ(sprite.main_num, c.main_num) << c.type << "/" << c.state;
        EXPECT_EQ(sprite.flip, 0);
    }
}

TEST(LevspritePickers, WalkingFrames)
{
    struct Case {
        int32_t ang_num;
        uint32_t framenum;
        uint32_t offset;
        int32_t flip;
    };
    // The offset is 6 times the direction's absolute value plus the frame modulo 6, and a negative
    // direction sets flip: -3 with frame 8 gives 18 + 2 = 20, flipped. The frame number is
    // unsigned, so 0xFFFFFFFF leaves 3 and direction 1 gives 9.
    const Case cases[] = {{0, 0, 0, 0},  {0, 5, 5, 0},  {0, 6, 0, 0},   {0, 7, 1, 0},          {-3, 8, 20, 1},
                          {3, 8, 20, 0}, {4, 0, 24, 0}, {-4, 11, 29, 1}, {1, 0xFFFFFFFF, 9, 0}};
    for (const Case& c : cases) {
        LEVSPRITE_GETDATA sprite;
        ASSERT_EQ(get_levsprite_simple_walking(&sprite, 100, 200, c.ang_num, 0, c.framenum), 0);
        EXPECT_EQ(sprite.main_num, 100 + c.offset) << c.ang_num << " frame " << c.framenum;
        EXPECT_EQ(sprite.flip, c.flip);
        EXPECT_EQ(sprite.overl_shot + sprite.legs_num + sprite.head_num, 0u);
    }
}

TEST(LevspritePickers, DroppingFramesAndViews)
{
    // The drop runs 0, 1, 2, 1, 0 and repeats every five frames; ten frames cover two rounds. Its
    // pictures begin at offset 30, after five directions of six walking frames.
    const uint32_t frames[] = {0, 1, 2, 1, 0, 0, 1, 2, 1, 0};
    for (uint32_t framenum = 0; framenum < 10; ++framenum) {
        LEVSPRITE_GETDATA view0, view1;
        ASSERT_EQ(get_levsprite_simple_dropping(&view0, 100, 200, 2, 0, framenum), 0);
        ASSERT_EQ(get_levsprite_simple_dropping(&view1, 100, 200, -2, 0, framenum), 0);
        EXPECT_EQ(view0.main_num, 130 + frames[framenum]) << framenum;
        EXPECT_EQ(view1.main_num, 133 + frames[framenum]) << framenum;
        EXPECT_EQ(view0.flip, 0);
        EXPECT_EQ(view1.flip, 1);
    }
    // The split is not symmetric: -2 takes view 1 but 2 takes view 0, so the view cannot be chosen
    // from the absolute value.
    const std::pair<int32_t, uint32_t> views[] = {{-4, 0}, {-3, 0}, {-2, 1}, {-1, 1}, {0, 1},
                                                  {1, 1},  {2, 0},  {3, 0},  {4, 0}};
    for (const auto& [ang_num, view] : views) {
        LEVSPRITE_GETDATA sprite;
        ASSERT_EQ(get_levsprite_simple_dropping(&sprite, 0, 100, ang_num, 0, 0), 0);
        EXPECT_EQ(sprite.main_num, 30 + 3 * view) << ang_num;
    }
}

TEST(LevspritePickers, BoundByTheGroupsEnd)
{
    LEVSPRITE_GETDATA sprite;
    sprite.main_num = 0;
    // start 10 + direction 2 * 6 + frame 3 = 25
    EXPECT_EQ(get_levsprite_simple_walking(&sprite, 10, 25, 2, 0, 3), 9);
    EXPECT_EQ(sprite.main_num, 0u);
    // The end is exclusive: picture 25 is refused when the group ends at 25 and accepted when it
    // ends at 26.
    EXPECT_EQ(get_levsprite_simple_walking(&sprite, 10, 26, 2, 0, 3), 0);
    EXPECT_EQ(sprite.main_num, 25u);
    // Clears the 25 left by the success above, so that the next check can tell whether a refused
    // picture was stored.
    sprite.main_num = 0;
    EXPECT_EQ(get_levsprite_simple_dropping(&sprite, 10, 40, -1, 0, 2), 9);  // 10 + 30 + 3 + 2 = 45
    EXPECT_EQ(sprite.main_num, 0u);
    // The last group ends at 65535, whatever the pair holds.
    LEVSPRITESINF last = table_of(std::vector<uint32_t>(32, 1));  // 33 groups, group 32 the last
    // Moves the last group close to the 65535 limit; angle 0 means direction -4, which adds 24
    // before the frame.
    last.groups[32] = 65500;
    LEVSPRITE_GETDATA s;
    EXPECT_EQ(get_levsprite(&s, &last, LEVSPR_HIGHPRIEST, 0, LSSTA_WALKING, 0, 5), 0);  // 65500 + 24 + 5
    EXPECT_EQ(s.main_num, 65529u);
    last.groups[32] = 65510;
    EXPECT_EQ(get_levsprite(&s, &last, LEVSPR_HIGHPRIEST, 0, LSSTA_WALKING, 0, 5), 9);  // 65539
    // The same sprite held 65529 from the lookup before, so the 0 proves that a refused lookup
    // clears the old number.
    EXPECT_EQ(s.main_num, 0u);
}
