/*
 * Picks a sprite group's walking and dropping frames through the lookup's pickers, composes
 * pictures into frames of one size, and finds the palette index each frame's transparent pixels
 * can take. Colours are gathered either from composed frames or straight from the pictures; both
 * ways mark them in ColourMarks and end in decide_frame_transparency. choose_frame_transparency
 * needs frames composed with their masks, and writes its choice into their pixels. Nothing is kept
 * between calls, and running out of memory comes back as a return value.
 */
#include "tools/pixdump/preview/level_animation.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/checked_size.h"

namespace preview {

namespace {

using Picker = int (*)(LEVSPRITE_GETDATA*, uint32_t, uint32_t, int32_t, int32_t, uint32_t);

// The lookup's picker for every frame counter of one direction; false
// where one of them finds no picture inside [first, end).
bool pick_direction(Picker picker, uint32_t frames, uint32_t first, uint32_t end, int32_t direction,
                    std::vector<FramePick>* picks)
{
    // A failure part-way leaves the earlier picks in `picks`; pick_group_frames empties them.
    for (uint32_t counter = 0; counter < frames; ++counter) {
        LEVSPRITE_GETDATA sprite;
        // No supported state reads the flags.
        if (picker(&sprite, first, end, direction, LSFL_CARRY_GUN, counter) != LEVSPRITE_FOUND)
            return false;
        // The pickers add in 32 bits; a sum that wrapped lies before the group.
        if (sprite.main_num < first)
            return false;
        FramePick pick;
        pick.picture = sprite.main_num;
        pick.flip = sprite.flip != 0;
        picks->push_back(pick);
    }
    return true;
}

// The indices pixels draw, marked without branches: a transparent pixel
// marks entry 256, which is no colour; four tables, so that neighbouring
// pixels of one colour do not wait for each other's stores.
class ColourMarks {
public:
    // `transparent` non-zero for a pixel not drawn; null: all drawn.
    void mark(const unsigned char* indices, const unsigned char* transparent, size_t pixels)
    {
        size_t i = 0;
        if (transparent == nullptr) {
            for (; i + 4 <= pixels; i += 4)
                for (size_t k = 0; k < 4; ++k)
                    marked_[k][indices[i + k]] = 1;
            // The 0 to 3 pixels left over can all go to the first table, since colours() joins the
            // four: 10 pixels make two rounds of four, then pixels 8 and 9.
            for (; i < pixels; ++i)
                marked_[0][indices[i]] = 1;
        } else {
            // The index stored under a transparent pixel is not marked, so it stays free unless a
            // drawn pixel uses it.
            for (; i + 4 <= pixels; i += 4)
                for (size_t k = 0; k < 4; ++k)
                    marked_[k][transparent[i + k] != 0 ? 256 : indices[i + k]] = 1;
            for (; i < pixels; ++i)
                marked_[0][transparent[i] != 0 ? 256 : indices[i]] = 1;
        }
    }
    // The indices marked, and whether a pixel was transparent.
    FrameColours colours() const
    {
        FrameColours colours;
        for (size_t c = 0; c < 256; ++c)
            colours.drawn[c] = (marked_[0][c] | marked_[1][c] | marked_[2][c] | marked_[3][c]) != 0;
        colours.transparent = (marked_[0][256] | marked_[1][256] | marked_[2][256] | marked_[3][256]) != 0;
        return colours;
    }

private:
    // Entries only go from 0 to 1, so marks from several calls add up; composed_colours relies on
    // this to mark a picture row by row.
    unsigned char marked_[4][257] = {};
};

// Writes `fill` into the frame's transparent pixels.
void fill_transparent(ComposedFrame* frame, unsigned char fill)
{
    // The size held apart: a byte stored could be the vector's own, to the compiler.
    unsigned char* indices = frame->indices.data();
    const unsigned char* transparent = frame->transparent.data();
    const size_t pixels = frame->indices.size();
    for (size_t i = 0; i < pixels; ++i)
        indices[i] = transparent[i] != 0 ? fill : indices[i];
}

// `preferred` if undrawn, else the lowest undrawn index, else -1.
int undrawn_index(const std::array<bool, 256>& drawn, int preferred)
{
    // The range is checked before the array is read, so a `preferred` such as -1 simply falls
    // through to the search.
    if (preferred >= 0 && preferred < 256 && !drawn[size_t(preferred)])
        return preferred;
    for (int i = 0; i < 256; ++i)
        if (!drawn[size_t(i)])
            return i;
    return -1;
}

}  // namespace

const char* motion_name(Motion motion)
{
    return motion == Motion::Walk ? "walk" : "drop";
}

// A group ends where the next one starts, so the entry after the group's own is read too. Only the
// end is cut: starts 40 and 76 with a count of 60 give 40 and 60, and a group starting past the
// count gets a `first` above its `end`.
void level_group_range(const LEVSPRITESINF& table, uint32_t group, uint32_t count, uint32_t* first, uint32_t* end)
{
    *first = table.groups[group];
    *end = std::min(table.groups[size_t(group) + 1], count);
}

PickResult pick_group_frames(uint32_t first, uint32_t end, GroupPicks* picks)
{
    *picks = GroupPicks();
    try {
        for (size_t a = 0; a < kDirections; ++a) {
            // Slot 0 holds direction -4, slot 4 direction 0 and slot 8 direction 4.
            const int32_t direction = kFirstDirection + int32_t(a);
            if (!pick_direction(get_levsprite_simple_walking, kWalkFrames, first, end, direction, &picks->walk[a]) ||
                !pick_direction(get_levsprite_simple_dropping, kDropFrames, first, end, direction, &picks->drop[a])) {
                *picks = GroupPicks();
                return PickResult::TooShort;
            }
        }
    } catch (const std::bad_alloc&) {
        *picks = GroupPicks();
        return PickResult::NoMemory;
    }
    return PickResult::Ok;
}

bool compose_frame(const AnimationPicture& picture, bool flip, uint32_t width, uint32_t height, int background,
                   ComposedFrame* frame, bool mark)
{
    // Widened before multiplying, so that the product is not cut to 32 bits where size_t is
    // larger.
    const size_t pixels = size_t(width) * height;
    const unsigned char fill = static_cast<unsigned char>(background);
    // A size past the vector's limit throws length_error rather than bad_alloc, so both are
    // caught.
    try {
        // The whole frame starts as background and transparent; the rows below overwrite only the
        // picture's rectangle, and the border around it needs no further work.
        frame->indices.assign(pixels, fill);
        if (mark)
            frame->transparent.assign(pixels, 1);
        else
            frame->transparent.clear();
    } catch (const std::bad_alloc&) {
        *frame = ComposedFrame();
        return false;
    } catch (const std::length_error&) {
        *frame = ComposedFrame();
        return false;
    }
    // A picture larger than the frame is cut to its top left part, which keeps every write below
    // inside the frame.
    const uint32_t w = std::min(picture.width, width);
    const uint32_t h = std::min(picture.height, height);
    // No picture is a success: the frame stays background, transparent throughout.
    if (w == 0 || h == 0 || picture.indices == nullptr)
        return true;
    // With an odd margin the two places differ: a picture 5 wide in a frame of 10 covers columns 2
    // to 6, and mirrored columns 3 to 7, which is 2 to 6 counted from the right.
    const uint32_t left = (width - w) / 2;
    const uint32_t x0 = flip ? width - w - left : left;
    const uint32_t y0 = height - h;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stepped by the picture's own width, not by `w`, which may have been cut.
        const size_t row = size_t(y) * picture.width;
        const unsigned char* in = picture.indices + row;
        const unsigned char* clear = picture.mask != nullptr ? picture.mask + row : nullptr;
        // Without branches in the rows: a transparent pixel takes the fill.
        unsigned char* out = frame->indices.data() + size_t(y0 + y) * width + x0;
        for (uint32_t x = 0; x < w; ++x) {
            const size_t from = flip ? w - 1 - x : x;
            out[x] = clear != nullptr && clear[from] != 0 ? fill : in[from];
        }
        if (mark) {
            // The mask is read from the same mirrored column as the index, and any non-zero value
            // becomes 1.
            unsigned char* out_clear = frame->transparent.data() + size_t(y0 + y) * width + x0;
            for (uint32_t x = 0; x < w; ++x)
                out_clear[x] = clear != nullptr && clear[flip ? w - 1 - x : x] != 0 ? 1 : 0;
        }
    }
    return true;
}

FrameColours frame_colours(const ComposedFrame& frame)
{
    ColourMarks marks;
    // The mask is read for as many pixels as `indices` has, so the frame must have been composed
    // with `mark`.
    marks.mark(frame.indices.data(), frame.transparent.data(), frame.indices.size());
    return marks.colours();
}

FrameColours composed_colours(const AnimationPicture& picture, uint32_t width, uint32_t height)
{
    // compose_frame draws the picture's first w x h pixels; the rest of the
    // frame is transparent.
    const uint32_t w = std::min(picture.width, width);
    const uint32_t h = std::min(picture.height, height);
    ColourMarks marks;
    if (w != 0 && h != 0 && picture.indices != nullptr)
        for (uint32_t y = 0; y < h; ++y) {
            const size_t row = size_t(y) * picture.width;
            marks.mark(picture.indices + row, picture.mask != nullptr ? picture.mask + row : nullptr, w);
        }
    FrameColours colours = marks.colours();
    // A frame the picture does not cover has transparent pixels even without a mask: 4 x 4 in 6 x
    // 4 covers 16 of 24. The products are taken in 64 bits so that they cannot wrap. Without
    // indices nothing is drawn, so any frame that is not empty counts as transparent, even where
    // the sizes agree.
    colours.transparent = colours.transparent || uint64_t{w} * h < uint64_t{width} * height ||
                          (picture.indices == nullptr && width != 0 && height != 0);
    return colours;
}

bool decide_frame_transparency(const std::vector<FrameColours>& colours, int preferred, FrameTransparency* transparency)
{
    *transparency = FrameTransparency();
    try {
        transparency->index.assign(colours.size(), -1);
    } catch (const std::bad_alloc&) {
        *transparency = FrameTransparency();
        return false;
    }
    std::array<bool, 256> drawn_by_any{};
    bool any_transparent = false;
    for (const FrameColours& frame : colours) {
        any_transparent = any_transparent || frame.transparent;
        for (size_t i = 0; i < 256; ++i)
            drawn_by_any[i] = drawn_by_any[i] || frame.drawn[i];
    }
    // Every index stays -1 here and `shared` keeps its default of true.
    if (!any_transparent)
        return true;
    // Where the frames draw all 256 between them this is -1, and the loop chooses frame by frame:
    // with 150 preferred, a frame drawing 0 to 199 gets 200 and one drawing 100 to 255 gets 0.
    const int shared = undrawn_index(drawn_by_any, preferred);
    transparency->shared = shared >= 0;
    for (size_t f = 0; f < colours.size(); ++f) {
        // A shared index is given to every frame, those without transparent pixels included;
        // without one, such frames keep -1.
        int index = shared;
        if (index < 0 && colours[f].transparent) {
            index = undrawn_index(colours[f].drawn, preferred);
            if (index < 0) {
                try {
                    // The frame keeps -1, which transparent_fill turns into the background index.
                    transparency->full.push_back(f);
                } catch (const std::bad_alloc&) {
                    *transparency = FrameTransparency();
                    return false;
                }
            }
        }
        transparency->index[f] = index;
    }
    return true;
}

bool choose_frame_transparency(std::vector<ComposedFrame>* frames, int preferred, int background,
                               FrameTransparency* transparency)
{
    *transparency = FrameTransparency();
    std::vector<FrameColours> colours;
    try {
        colours.reserve(frames->size());
        for (const ComposedFrame& frame : *frames)
            colours.push_back(frame_colours(frame));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // No frame has been changed up to here, so a false return leaves the pixels as they came.
    if (!decide_frame_transparency(colours, preferred, transparency))
        return false;
    // Frames without transparent pixels are left as they are.
    for (size_t f = 0; f < frames->size(); ++f)
        if (colours[f].transparent)
            fill_transparent(&(*frames)[f], transparent_fill(transparency->index[f], background));
    return true;
}

}  // namespace preview
