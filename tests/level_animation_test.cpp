// The frames of a level sprite group's animations: which pictures the
// pickers choose for each direction (and where they give up), where a
// picture stands in its frame (bottom centre, mirrored whole), and the
// choice of transparent indices. The GIF files themselves are read by
// Pillow (animate_pillow.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pixdump/preview/level_animation.h"

using namespace preview;

namespace {

std::vector<uint32_t> pictures_of(const std::vector<FramePick>& picks, std::vector<bool>* flips)
{
    std::vector<uint32_t> numbers;
    flips->clear();
    for (const FramePick& pick : picks) {
        numbers.push_back(pick.picture);
        flips->push_back(pick.flip);
    }
    return numbers;
}

}  // namespace

// Animation A is direction A - 4: directions -4 to -1 are 4 to 1 mirrored;
// the drop's view 1 covers directions -2 to 1.
TEST(LevelAnimation, PicksWhatTheLookupSelects)
{
    GroupPicks picks;
    ASSERT_EQ(pick_group_frames(100, 136, &picks), PickResult::Ok);
    const std::vector<std::vector<uint32_t>> walk_firsts = {{124}, {118}, {112}, {106}, {100}, {106}, {112}, {118}, {124}};
    for (size_t a = 0; a < kDirections; ++a) {
        std::vector<bool> flips;
        const uint32_t w = walk_firsts[a][0];
        EXPECT_EQ(pictures_of(picks.walk[a], &flips), (std::vector<uint32_t>{w, w + 1, w + 2, w + 3, w + 4, w + 5}))
            << "walk " << a;
        EXPECT_EQ(flips, std::vector<bool>(kWalkFrames, a < 4)) << "walk " << a;
        const uint32_t d = (a >= 2 && a <= 5) ? 133 : 130;
        EXPECT_EQ(pictures_of(picks.drop[a], &flips), (std::vector<uint32_t>{d, d + 1, d + 2, d + 1, d}))
            << "drop " << a;
        EXPECT_EQ(flips, std::vector<bool>(kDropFrames, a < 4)) << "drop " << a;
    }
}

TEST(LevelAnimation, GroupsTooShortForThePickers)
{
    struct Case {
        const char* what;
        uint32_t first, end;
        PickResult want;
    };
    const Case cases[] = {
        {"36 pictures", 0, 36, PickResult::Ok},
        {"35: the last drop picture missing", 0, 35, PickResult::TooShort},
        {"30: walking only", 0, 30, PickResult::TooShort},
        {"an end before the start", 50, 10, PickResult::TooShort},
        {"a sum that wraps past 32 bits", UINT32_MAX - 10, 100, PickResult::TooShort},
    };
    for (const Case& c : cases) {
        GroupPicks picks;
        EXPECT_EQ(pick_group_frames(c.first, c.end, &picks), c.want) << c.what;
        if (c.want != PickResult::Ok) {
            EXPECT_TRUE(picks.walk[0].empty()) << c.what;
        }
    }
}

// A 3 x 2 picture in a 6 x 3 frame: left edge at (6 - 3) / 2 = 1; its
// mirror image at 6 - 3 - 1 = 2, so the two frames mirror each other.
TEST(LevelAnimation, PictureAtTheBottomCentreAndMirroredWhole)
{
    const unsigned char indices[] = {1, 2, 3, 4, 5, 6};
    const unsigned char mask[] = {0, 0, 255, 0, 0, 0};
    AnimationPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.indices = indices;
    picture.mask = mask;
    ComposedFrame plain, mirrored;
    ASSERT_TRUE(compose_frame(picture, false, 6, 3, 0, &plain));
    ASSERT_TRUE(compose_frame(picture, true, 6, 3, 0, &mirrored));
    EXPECT_EQ(plain.indices, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 4, 5, 6, 0, 0}));
    EXPECT_EQ(plain.transparent, (std::vector<unsigned char>{1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1}));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(mirrored.indices[y * 6 + x], plain.indices[y * 6 + 5 - x]) << x << "," << y;
            EXPECT_EQ(mirrored.transparent[y * 6 + x], plain.transparent[y * 6 + 5 - x]) << x << "," << y;
        }

    ComposedFrame empty;
    ASSERT_TRUE(compose_frame(AnimationPicture(), false, 2, 2, 7, &empty));
    EXPECT_EQ(empty.indices, std::vector<unsigned char>(4, 7));
    EXPECT_EQ(empty.transparent, std::vector<unsigned char>(4, 1));
}

namespace {

// A 2 x 1 frame whose first pixel draws `drawn` and whose second is
// transparent, or with `solid` a frame of two drawn pixels.
ComposedFrame two_pixels(int drawn, bool solid = false)
{
    ComposedFrame frame;
    frame.indices = {static_cast<unsigned char>(drawn), static_cast<unsigned char>(solid ? drawn : 0)};
    frame.transparent = {0, static_cast<unsigned char>(solid ? 0 : 1)};
    return frame;
}

// A 16 x 17 frame that draws every index, its last pixel transparent.
ComposedFrame all_indices()
{
    ComposedFrame frame;
    for (int i = 0; i < 16 * 17; ++i) {
        frame.indices.push_back(static_cast<unsigned char>(i % 256));
        frame.transparent.push_back(i == 16 * 17 - 1 ? 1 : 0);
    }
    return frame;
}

}  // namespace

TEST(LevelAnimation, TransparentIndexNoFrameDraws)
{
    // The background index where no frame draws it; the lowest undrawn else.
    std::vector<ComposedFrame> frames = {two_pixels(5), two_pixels(6)};
    FrameTransparency t;
    ASSERT_TRUE(choose_frame_transparency(&frames, 0, 0, &t));
    EXPECT_EQ(t.index, (std::vector<int>{0, 0}));
    EXPECT_TRUE(t.shared);

    frames = {two_pixels(0), two_pixels(1), two_pixels(3, true)};
    ASSERT_TRUE(choose_frame_transparency(&frames, 0, 0, &t));
    EXPECT_EQ(t.index, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(frames[0].indices, (std::vector<unsigned char>{0, 2}));
    EXPECT_EQ(frames[2].indices, (std::vector<unsigned char>{3, 3}));
    EXPECT_TRUE(t.full.empty());

    // No transparent pixel anywhere: no transparency.
    frames = {two_pixels(4, true)};
    ASSERT_TRUE(choose_frame_transparency(&frames, 0, 0, &t));
    EXPECT_EQ(t.index, (std::vector<int>{-1}));
}

TEST(LevelAnimation, EveryIndexDrawnBetweenTheFrames)
{
    // Frame 0 draws 0 to 127 and frame 1 128 to 255: each gets an index of
    // the other's; frame 2 draws all 256 itself and keeps the background.
    std::vector<ComposedFrame> frames(2);
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 128; ++i) {
            frames[size_t(f)].indices.push_back(static_cast<unsigned char>(f * 128 + i));
            frames[size_t(f)].transparent.push_back(0);
        }
        frames[size_t(f)].indices.push_back(0);
        frames[size_t(f)].transparent.push_back(1);
    }
    frames.push_back(all_indices());
    frames.push_back(two_pixels(9, true));
    FrameTransparency t;
    ASSERT_TRUE(choose_frame_transparency(&frames, 0, 0, &t));
    EXPECT_FALSE(t.shared);
    EXPECT_EQ(t.index, (std::vector<int>{128, 0, -1, -1}));
    EXPECT_EQ(t.full, (std::vector<size_t>{2}));
    EXPECT_EQ(frames[0].indices.back(), 128);
    EXPECT_EQ(frames[1].indices.back(), 0);
    EXPECT_EQ(frames[2].indices.back(), 0);  // the background index
}

// A picture's colours in its frame, told from its own pixels, are those of
// the frame composed, mirrored or not (and a frame composed without its
// transparent pixels marked has the same indices): a transparent pixel, a
// frame larger than the picture, a picture that fills its frame, one cut to
// a smaller frame, and none at all.
TEST(LevelAnimation, ComposedColoursAreTheComposedFramesColours)
{
    const unsigned char indices[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const unsigned char masked[] = {0, 0, 255, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        uint32_t picture_width, picture_height;
        const unsigned char* mask;
        uint32_t width, height;
        bool transparent;
    };
    const Case cases[] = {
        {"masked, filling its frame", 3, 3, masked, 3, 3, true},
        {"filling its frame", 3, 3, nullptr, 3, 3, false},
        {"in a larger frame", 3, 2, nullptr, 6, 3, true},
        {"cut to a smaller frame", 3, 3, nullptr, 2, 2, false},
        {"no pixels", 0, 0, nullptr, 2, 2, true},
    };
    for (const Case& c : cases) {
        AnimationPicture picture;
        picture.width = c.picture_width;
        picture.height = c.picture_height;
        picture.indices = c.picture_width != 0 ? indices : nullptr;
        picture.mask = c.mask;
        const FrameColours told = composed_colours(picture, c.width, c.height);
        EXPECT_EQ(told.transparent, c.transparent) << c.what;
        for (const bool flip : {false, true}) {
            ComposedFrame frame;
            ASSERT_TRUE(compose_frame(picture, flip, c.width, c.height, 0, &frame));
            const FrameColours composed = frame_colours(frame);
            ComposedFrame unmarked;
            ASSERT_TRUE(compose_frame(picture, flip, c.width, c.height, 0, &unmarked, false));
            EXPECT_EQ(unmarked.indices, frame.indices) << c.what << (flip ? ", mirrored" : "");
            EXPECT_TRUE(unmarked.transparent.empty()) << c.what;
            EXPECT_EQ(told.drawn, composed.drawn) << c.what << (flip ? ", mirrored" : "");
            EXPECT_EQ(told.transparent, composed.transparent) << c.what << (flip ? ", mirrored" : "");
        }
    }
}
