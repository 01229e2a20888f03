// GIF output through giflib: a looping animation of frames that all cover
// the whole picture, with one 256-entry palette (the global colour table).
// Each frame has its own transparent index (or none) and is disposed to the
// background before the next is drawn, so a transparent pixel of a frame
// always shows what lies behind the GIF, never the frame before it. Every
// pixel may be drawn `scale` x `scale` (nearest neighbour); the scaled rows
// are made one at a time, so a frame is never held scaled. The file is
// built whole in memory.
//
// A frame's LZW data depends only on its pixels and the code size (8, for
// the 256 colours), so a frame drawn in many animations of one size can be
// compressed once (compress_gif_frame) and its data written into each of
// them: the files are byte for byte those of the frames' pixels.
#ifndef FORMATS_GIF_WRITE_H
#define FORMATS_GIF_WRITE_H

#include <cstdint>
#include <vector>

#include "formats/picture_image.h"

namespace pixfmt {

enum class GifWriteResult {
    Ok,
    BadSize,       // width or height 0, or scaled past 65,535 (the format's 16 bits); nothing written
    BadArgument,   // no frames, a null pixel array, a transparent or background index outside its
                   // range, a delay outside 0 to 65,535 hundredths, or a scale of 0
    NoMemory,      // memory ran out; nothing written
    LibraryError,  // giflib refused a step (not expected for valid arguments)
};

// A short English phrase for a GifWriteResult, for messages: "out of memory".
const char* gif_write_result_text(GifWriteResult result);

// No index of the frame is transparent.
constexpr int kGifNoTransparentIndex = -1;

// A frame's image data as the file holds it after the code size byte: the
// LZW codes in sub-blocks (a length byte of 1 to 255, then that many
// bytes), then the empty block that ends them.
struct GifCompressedFrame {
    uint32_t width = 0;  // as written: the frame's width and height times the scale
    uint32_t height = 0;
    std::vector<unsigned char> blocks;
};

struct GifFrame {
    const unsigned char* indices = nullptr;    // width x height palette indices, top row first
    int transparent = kGifNoTransparentIndex;  // the index shown transparent in this frame, or -1
    // When set, the frame's pixels as compress_gif_frame made them at the
    // animation's width, height and scale; `indices` is not read.
    const GifCompressedFrame* compressed = nullptr;
};

struct GifAnimation {
    uint32_t width = 0;  // of every frame, before scaling
    uint32_t height = 0;
    uint32_t scale = 1;  // every pixel written scale x scale
    Rgb256 palette{};
    int background = 0;   // the screen's background index (0 to 255)
    uint32_t delay = 10;  // each frame's time on screen, in hundredths of a second
    bool loop = true;     // played again and again (the NETSCAPE2.0 extension, count 0); else once
    std::vector<GifFrame> frames;
};

// Writes the whole GIF file (GIF89a) into `gif`, replacing what it held.
// A compressed frame of another size than the animation's scaled one is a
// BadArgument.
//   GifWriteResult::Ok, or another result with `gif` empty
GifWriteResult write_gif_animation(const GifAnimation& animation, std::vector<unsigned char>* gif);

// Compresses width x height `indices` (top row first), each pixel drawn
// scale x scale, as a frame of an animation of that size and scale:
// the same bytes write_gif_animation writes for them.
//   GifWriteResult::Ok with `frame` filled, or another result (BadSize,
//   BadArgument, NoMemory, LibraryError as write_gif_animation's) with
//   `frame` empty
GifWriteResult compress_gif_frame(const unsigned char* indices, uint32_t width, uint32_t height, uint32_t scale,
                                  GifCompressedFrame* frame);

}  // namespace pixfmt

#endif
