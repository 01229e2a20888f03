// The GIF writer's refusals: every argument it cannot write is refused
// before any byte is made. What it writes is read by Pillow
// (animate_pillow.py).
#include <gtest/gtest.h>

#include <vector>

#include "formats/gif_write.h"

using pixfmt::GifAnimation;
using pixfmt::GifWriteResult;

// Each case takes the same valid animation, spoils one field and checks the result code, so a
// wrong code points to that field alone.
TEST(GifWrite, RefusesWhatAGifCannotHold)
{
    // Four indices for the 2 x 2 picture; the frames keep only a pointer to them, so they must
    // outlive every animation built below.
    const std::vector<unsigned char> pixels(4, 1);
    const auto valid = [&pixels]() {
        GifAnimation a;
        a.width = 2;
        a.height = 2;
        a.frames.push_back({pixels.data(), 0});
        return a;
    };
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can capture nothing and change
        // only the animation they are handed.
        void (*spoil)(GifAnimation*);
        GifWriteResult want;
    };
    // The unspoiled case shows that the base passes. Scale 32768 makes the width 2 * 32768 =
    // 65536, one more than the 16-bit size fields of a GIF hold.
    const Case cases[] = {
        {"valid", [](GifAnimation*) {}, GifWriteResult::Ok},
        {"width 0", [](GifAnimation* a) { a->width = 0; }, GifWriteResult::BadSize},
        {"scaled past 65535", [](GifAnimation* a) { a->scale = 32768; }, GifWriteResult::BadSize},
        {"scale 0", [](GifAnimation* a) { a->scale = 0; }, GifWriteResult::BadArgument},
        {"no frames", [](GifAnimation* a) { a->frames.clear(); }, GifWriteResult::BadArgument},
        {"no pixels", [](GifAnimation* a) { a->frames[0].indices = nullptr; }, GifWriteResult::BadArgument},
        {"transparent 256", [](GifAnimation* a) { a->frames[0].transparent = 256; }, GifWriteResult::BadArgument},
        {"transparent -2", [](GifAnimation* a) { a->frames[0].transparent = -2; }, GifWriteResult::BadArgument},
        {"background 256", [](GifAnimation* a) { a->background = 256; }, GifWriteResult::BadArgument},
        {"delay 65536", [](GifAnimation* a) { a->delay = 65536; }, GifWriteResult::BadArgument},
    };
    for (const Case& c : cases) {
        GifAnimation a = valid();
        c.spoil(&a);
        // Filled beforehand, so that an empty vector after a refusal proves the writer cleared it.
        std::vector<unsigned char> gif = {1, 2, 3};
        EXPECT_EQ(pixfmt::write_gif_animation(a, &gif), c.want) << c.what;
        if (c.want == GifWriteResult::Ok)
            EXPECT_EQ(std::vector<unsigned char>(gif.begin(), gif.begin() + 6),
                      (std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a'}));
        else
            EXPECT_TRUE(gif.empty()) << c.what;
    }
}
