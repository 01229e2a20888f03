// GIF output through giflib: a looping animation of frames that all cover
// the whole picture, with one 256-entry palette (the global colour table).
// Each frame has its own transparent index (or none) and is disposed to the
// background before the next is drawn, so a transparent pixel of a frame
// always shows what lies behind the GIF, never the frame before it. Every
// pixel may be drawn `scale` x `scale` (nearest neighbour); the scaled rows
// are made one at a time, so a frame is never held scaled. The file is
// built whole in memory.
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

struct GifFrame {
    const unsigned char* indices = nullptr;    // width x height palette indices, top row first
    int transparent = kGifNoTransparentIndex;  // the index shown transparent in this frame, or -1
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
//   GifWriteResult::Ok, or another result with `gif` empty
GifWriteResult write_gif_animation(const GifAnimation& animation, std::vector<unsigned char>* gif);

}  // namespace pixfmt

#endif
