// pixdump animate's frames over arbitrary INF tables and pair sizes: every
// frame the pickers choose lies inside its group and the pair, flipped for
// the negative directions, a walk's the same pictures as its mirror's; the frames composed from pictures of
// any size keep them whole at the bottom centre; the transparent index of a
// frame is one it does not draw (or none, for a frame that draws all 256);
// and the GIF writer takes every animation.
#include <algorithm>
#include <vector>

#include "formats/gif_write.h"
#include "fuzz/fuzz_support.h"
#include "tools/pixdump/preview/level_animation.h"

using namespace preview;

namespace {

// A picture of its number: up to 20 x 20, some pixels transparent, the
// indices spread so that some frames draw all 256.
struct Made {
    std::vector<unsigned char> indices, mask;
    AnimationPicture picture;
};

void make_picture(uint32_t number, uint32_t seed, Made* made)
{
    const uint32_t h = (number * 2654435761u) ^ seed;
    made->picture.width = h % 21;
    made->picture.height = (h >> 8) % 21;
    const size_t pixels = size_t(made->picture.width) * made->picture.height;
    made->indices.resize(pixels);
    made->mask.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        made->indices[i] = static_cast<unsigned char>((h >> 16) + i * ((h >> 4) % 7 + 1));
        made->mask[i] = (i + h) % 5 == 0 ? 255 : 0;
    }
    made->picture.indices = made->indices.data();
    made->picture.mask = made->mask.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size)
{
    fuzzsup::Input in(raw, size);
    const uint32_t count = in.u16();
    const uint32_t seed = in.u32();
    const int background = int(in.u8());
    const fuzzsup::Bytes inf = in.rest();
    LEVSPRITESINF table;
    FUZZ_CHECK(parse_levsprites_inf(&table, inf.data(), inf.size()) == 0);

    bool written = false;
    for (uint32_t g = 0; g < table.count && g < 64; ++g) {
        uint32_t first = 0, end = 0;
        level_group_range(table, g, count, &first, &end);
        FUZZ_CHECK(end <= count);
        GroupPicks picks;
        const PickResult picked = pick_group_frames(first, end, &picks);
        FUZZ_CHECK(picked == PickResult::Ok || picked == PickResult::TooShort);
        if (picked != PickResult::Ok) {
            FUZZ_CHECK(picks.walk[0].empty() && picks.drop[0].empty());
            continue;
        }
        FUZZ_CHECK(end - first >= kGroupPictures);
        for (size_t a = 0; a < kDirections; ++a) {
            FUZZ_CHECK(picks.walk[a].size() == kWalkFrames && picks.drop[a].size() == kDropFrames);
            for (const auto* frames : {&picks.walk[a], &picks.drop[a]})
                for (size_t f = 0; f < frames->size(); ++f) {
                    const FramePick& pick = (*frames)[f];
                    FUZZ_CHECK(pick.picture >= first && pick.picture < end);
                    FUZZ_CHECK(pick.flip == (a < 4));
                }
            // Walking direction -d shows direction d's pictures (the dropping
            // views do not pair up so: view 1 covers -2 to 1).
            for (size_t f = 0; f < kWalkFrames; ++f)
                FUZZ_CHECK(picks.walk[a][f].picture == picks.walk[8 - a][f].picture);
        }
        if (written)
            continue;
        // One animation of the group composed and written.
        const std::vector<FramePick>& chosen = picks.walk[seed % kDirections];
        std::vector<Made> made(chosen.size());
        uint32_t width = 0, height = 0;
        for (size_t f = 0; f < chosen.size(); ++f) {
            make_picture(chosen[f].picture, seed, &made[f]);
            width = std::max(width, made[f].picture.width);
            height = std::max(height, made[f].picture.height);
        }
        if (width == 0 || height == 0)
            continue;
        std::vector<ComposedFrame> frames(chosen.size());
        for (size_t f = 0; f < chosen.size(); ++f) {
            FUZZ_CHECK(compose_frame(made[f].picture, chosen[f].flip, width, height, background, &frames[f]));
            size_t drawn = 0;
            for (unsigned char t : frames[f].transparent)
                drawn += t == 0;
            size_t want = 0;
            for (size_t i = 0; i < made[f].mask.size(); ++i)
                want += made[f].mask[i] == 0;
            FUZZ_CHECK(drawn == want);  // the whole picture inside the frame
        }
        FrameTransparency transparency;
        const std::vector<ComposedFrame> before = frames;
        FUZZ_CHECK(choose_frame_transparency(&frames, background, background, &transparency));
        pixfmt::GifAnimation gif;
        gif.width = width;
        gif.height = height;
        for (size_t f = 0; f < frames.size(); ++f) {
            const int t = transparency.index[f];
            for (size_t i = 0; i < frames[f].indices.size(); ++i) {
                if (before[f].transparent[i] == 0) {
                    FUZZ_CHECK(frames[f].indices[i] == before[f].indices[i]);
                    FUZZ_CHECK(int(frames[f].indices[i]) != t);
                } else {
                    FUZZ_CHECK(int(frames[f].indices[i]) == (t >= 0 ? t : background));
                }
            }
            gif.frames.push_back({frames[f].indices.data(), t});
        }
        std::vector<unsigned char> bytes;
        FUZZ_CHECK(pixfmt::write_gif_animation(gif, &bytes) == pixfmt::GifWriteResult::Ok);
        FUZZ_CHECK(bytes.size() > 13 && bytes[0] == 'G' && bytes.back() == ';');
        written = true;
    }
    return 0;
}
