// The animations of a level sprite group as the game plays them: for each
// direction number -4 to 4 of the sprite lookup, the walking frames
// (frame counters 0 to 5) and the dropping frames (0 to 4), each picture
// chosen by the lookup's own pickers and mirrored left to right where they
// say flip. Every frame has the size of the group's largest picture (its
// widest and its tallest), each picture standing at the bottom, centred;
// a mirrored frame is the unmirrored one mirrored whole, so a direction and
// its mirror image are exact mirrors of each other.
//
// Transparency: an animation whose frames leave an index undrawn between
// them uses that one index in every frame; where they draw all 256 between
// them, each frame gets an index it does not draw itself; a frame that draws
// all 256 itself has its transparent pixels drawn in the background index.
#ifndef TOOLS_PIXDUMP_PREVIEW_LEVEL_ANIMATION_H
#define TOOLS_PIXDUMP_PREVIEW_LEVEL_ANIMATION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/actordump/levsprites.h"

namespace preview {

enum class Motion { Walk, Drop };

constexpr int32_t kFirstDirection = -4;  // the lookup's direction numbers, -4 to 4
constexpr int32_t kLastDirection = 4;
constexpr size_t kDirections = 9;        // animation A is direction A - 4 (A x 45 degrees: its sector's middle)
constexpr uint32_t kWalkFrames = 6;      // frame counters 0 to 5
constexpr uint32_t kDropFrames = 5;      // frame counters 0 to 4 (pictures 0 1 2 1 0)
constexpr uint32_t kGroupPictures = 36;  // 5 directions of 6 walking frames, 2 views of 3 dropping ones

// "walk", "drop"
const char* motion_name(Motion motion);

struct FramePick {
    uint32_t picture = 0;  // the pair's picture number
    bool flip = false;     // shown mirrored left to right
};

// The 18 animations of a group, by direction number + 4.
struct GroupPicks {
    std::array<std::vector<FramePick>, kDirections> walk;
    std::array<std::vector<FramePick>, kDirections> drop;
};

enum class PickResult {
    Ok,
    TooShort,  // a picker found its picture outside the group (or before its first picture, where the
               // sum wrapped past 32 bits)
    NoMemory,
};

// The first picture of group `group` (below the table's count) and the one
// after its last, cut to the pair's `count` entries: a group may run to
// 65535, past any pair's end.
void level_group_range(const LEVSPRITESINF& table, uint32_t group, uint32_t count, uint32_t* first, uint32_t* end);

// The frames the pickers choose for the group [first, end): `end` is the
// group's end as the table has it, already cut to the pair's entries by the
// caller where the pair has fewer.
//   PickResult::Ok with `picks` filled; TooShort or NoMemory with `picks` empty
PickResult pick_group_frames(uint32_t first, uint32_t end, GroupPicks* picks);

// A picture as decoded.
struct AnimationPicture {
    uint32_t width = 0;  // 0 x 0: no picture (a skipped or empty entry), an empty frame
    uint32_t height = 0;
    const unsigned char* indices = nullptr;  // width x height, top row first
    const unsigned char* mask = nullptr;     // the same layout: non-zero transparent; null: all drawn
};

// One frame composed: every pixel's index, and which are transparent.
struct ComposedFrame {
    std::vector<unsigned char> indices;      // width x height; transparent pixels hold `background`
    std::vector<unsigned char> transparent;  // 1 transparent, 0 drawn
};

// `picture` (no larger than width x height) at the bottom centre of a frame
// of width x height, mirrored when `flip`. Its left edge is at
// (width - picture width) / 2 rounded down, or for a mirrored one at the
// mirror image of that place. Without `mark`, only the indices are made
// (`frame->transparent` empty).
//   false: out of memory (`frame` empty)
bool compose_frame(const AnimationPicture& picture, bool flip, uint32_t width, uint32_t height, int background,
                   ComposedFrame* frame, bool mark = true);

struct FrameTransparency {
    std::vector<int> index;    // per frame: the transparent index, -1 for a frame without transparent pixels
                               // or one that draws all 256
    std::vector<size_t> full;  // frames that draw all 256 indices and have transparent pixels
    bool shared = true;        // one index serves every frame that has transparent pixels
};

// Chooses the transparent indices of an animation's frames: `preferred`
// (the pair's background index) where nothing draws it, else the lowest
// index nothing draws; the same per frame where the frames draw all 256
// between them. Then writes each frame's choice into its transparent
// pixels (`background` in a frame that draws all 256).
//   false: out of memory
bool choose_frame_transparency(std::vector<ComposedFrame>* frames, int preferred, int background,
                               FrameTransparency* transparency);

// The same choice in its steps, for frames drawn in many animations: each
// frame's colours are marked once, and what its transparent pixels are to
// hold is known before it is composed.

// The indices a frame draws, and whether it has transparent pixels.
struct FrameColours {
    std::array<bool, 256> drawn{};
    bool transparent = false;
};

FrameColours frame_colours(const ComposedFrame& frame);

// frame_colours of `picture` composed in a frame of width x height, from
// the picture's own pixels (the same mirrored or not).
FrameColours composed_colours(const AnimationPicture& picture, uint32_t width, uint32_t height);

// choose_frame_transparency's choice for frames of these colours.
//   false: out of memory
bool decide_frame_transparency(const std::vector<FrameColours>& colours, int preferred,
                               FrameTransparency* transparency);

// The index a frame's transparent pixels hold for its transparent index
// (-1: `background`).
inline unsigned char transparent_fill(int index, int background)
{
    return static_cast<unsigned char>(index >= 0 ? index : background);
}

}  // namespace preview

#endif
