// The GIF writer's refusals: every argument it cannot write is refused
// before any byte is made; frames compressed once and written into many
// animations give the files their pixels give. What it writes is read by
// Pillow (animate_pillow.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/gif_write.h"

using pixfmt::GifAnimation;
using pixfmt::GifCompressedFrame;
using pixfmt::GifFrame;
using pixfmt::GifWriteResult;

namespace {

// A compressed 2 x 2 frame, and one whose blocks do not end where its data does.
GifCompressedFrame compressed_2x2(bool cut)
{
    const std::vector<unsigned char> pixels(4, 1);
    GifCompressedFrame frame;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a frame.
    EXPECT_EQ(pixfmt::compress_gif_frame(pixels.data(), 2, 2, 1, &frame), GifWriteResult::Ok);
    // Without its last byte the data no longer closes with the end block that the writer looks
    // for.
    if (cut)
        frame.blocks.pop_back();
    return frame;
}

}  // namespace

// A table of single changes to one valid animation: each case starts from a fresh copy, spoils one
// thing and names the result the writer must give.
TEST(GifWrite, RefusesWhatAGifCannotHold)
{
    const std::vector<unsigned char> pixels(4, 1);
    // The frame keeps a pointer into `pixels`, not a copy, so the vector has to outlive every
    // animation made here.
    const auto valid = [&pixels]() {
        GifAnimation a;
        a.width = 2;
        a.height = 2;
        a.frames.push_back({pixels.data(), 0});
        return a;
    };
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and must make any
        // compressed frame themselves.
        void (*spoil)(GifAnimation*);
        GifWriteResult want;
    };
    // The limits are tested one step outside: 2 pixels x 32768 = 65536, one more than a GIF's
    // 16-bit size holds. For a transparent index -2 is the first bad value below, as -1 means
    // none.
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
        {"compressed",
         [](GifAnimation* a) {
             // Static because the animation holds only the frame's address, which is read after
             // this lambda has returned.
             static const GifCompressedFrame frame = compressed_2x2(false);
             a->frames[0] = {nullptr, 0, &frame};
         },
         GifWriteResult::Ok},
        {"compressed at another scale",
         [](GifAnimation* a) {
             static const GifCompressedFrame frame = compressed_2x2(false);
             // The pixels stay set beside the frame compressed at scale 1, so this also shows that
             // the writer does not fall back on them when the scales differ.
             a->frames[0].compressed = &frame;
             a->scale = 2;
         },
         GifWriteResult::BadArgument},
        {"compressed, its end block cut",
         [](GifAnimation* a) {
             static const GifCompressedFrame frame = compressed_2x2(true);
             a->frames[0].compressed = &frame;
         },
         GifWriteResult::BadArgument},
    };
    for (const Case& c : cases) {
        GifAnimation a = valid();
        c.spoil(&a);
        // Starts with old bytes, so an empty vector after a refusal shows that it was cleared, and
        // "GIF89a" at the front shows that they were replaced, not appended to.
        std::vector<unsigned char> gif = {1, 2, 3};
        EXPECT_EQ(pixfmt::write_gif_animation(a, &gif), c.want) << c.what;
        if (c.want == GifWriteResult::Ok)
            EXPECT_EQ(std::vector<unsigned char>(gif.begin(), gif.begin() + 6),
                      (std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a'}));
        else
            EXPECT_TRUE(gif.empty()) << c.what;
    }
}

TEST(GifWrite, CompressedFramesWriteTheFilesOfTheirPixels)
{
    // Two frames, one the other mirrored, of a picture with no symmetry:
    // noise over the left part (enough codes for several sub-blocks and a
    // full code table at scale 3), a diagonal, and index 0 transparent
    // along the bottom.
    const uint32_t width = 61, height = 47;
    std::vector<unsigned char> plain(size_t{width} * height), mirrored(plain.size());
    // A fixed seed gives the same noise, and so the same compressed sizes, on every run.
    uint32_t state = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // The noise stays within 1 to 200, clear of 0, 250 and 255, which the other parts use.
            unsigned char index = x < 40 ? static_cast<unsigned char>(1 + (state >> 16) % 200) : 250;
            if (x == y)
                index = 255;
            // Rows 42 to 46; it comes last so that it also covers the diagonal there.
            if (y > height - 6)
                index = 0;
            plain[size_t{y} * width + x] = index;
        }
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            mirrored[size_t{y} * width + x] = plain[size_t{y} * width + width - 1 - x];

    for (const uint32_t scale : {1u, 3u}) {
        GifCompressedFrame once[2];
        ASSERT_EQ(pixfmt::compress_gif_frame(plain.data(), width, height, scale, &once[0]), GifWriteResult::Ok);
        ASSERT_EQ(pixfmt::compress_gif_frame(mirrored.data(), width, height, scale, &once[1]), GifWriteResult::Ok);
        // A sub-block takes at most 256 bytes with its length byte, so more than 256 (768 at scale
        // 3) means that the data spans several.
        EXPECT_GT(once[0].blocks.size(), 256u * scale) << scale;
        // The same compressed frames in animations of their own order,
        // transparency and background.
        struct Use {
            std::vector<int> frames;  // 0 plain, 1 mirrored
            std::vector<int> transparent;
            int background;
            bool loop;
        };
        // The second use draws the mirrored frame with transparent index -1 and with 0, so one
        // compressed frame must serve both.
        const Use uses[] = {
            {{0, 1, 0}, {0, 0, 0}, 0, true},
            {{1, 0, 1, 1}, {-1, 3, 0, -1}, 7, false},
        };
        for (const Use& use : uses) {
            GifAnimation from_pixels;
            from_pixels.width = width;
            from_pixels.height = height;
            from_pixels.scale = scale;
            for (int i = 0; i < 256; ++i)
                from_pixels.palette[size_t(i) * 3 + 1] = static_cast<unsigned char>(i);
            from_pixels.background = use.background;
            from_pixels.loop = use.loop;
            // Copied before any frame is added, so the two animations differ only in how their
            // frames are given.
            GifAnimation from_compressed = from_pixels;
            for (size_t f = 0; f < use.frames.size(); ++f) {
                const int which = use.frames[f];
                from_pixels.frames.push_back({which == 0 ? plain.data() : mirrored.data(), use.transparent[f]});
                // No pixels here: the output can come only from the compressed blocks.
                from_compressed.frames.push_back({nullptr, use.transparent[f], &once[which]});
            }
            std::vector<unsigned char> want, got;
            ASSERT_EQ(pixfmt::write_gif_animation(from_pixels, &want), GifWriteResult::Ok);
            ASSERT_EQ(pixfmt::write_gif_animation(from_compressed, &got), GifWriteResult::Ok);
            EXPECT_EQ(got, want) << "scale " << scale << ", " << use.frames.size() << " frames";
        }
    }
}
