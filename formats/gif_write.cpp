#include "formats/gif_write.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/checked_size.h"

namespace pixfmt {

namespace {

// GIF sizes and delays are 16-bit.
constexpr uint64_t kGifMaxSide = 65535;
constexpr uint32_t kGifMaxDelay = 65535;

// Where giflib's bytes go. A failed append is remembered and the bytes
// after it are dropped but taken, so that giflib always reaches the end of
// its close and frees what it holds; the writer stops at the next frame.
struct GifSink {
    std::vector<unsigned char>* bytes = nullptr;
    bool failed = false;
};

int append_gif_bytes(GifFileType* file, const GifByteType* data, int length)
{
    GifSink* sink = static_cast<GifSink*>(file->UserData);
    if (!sink->failed && length > 0) {
        try {
            sink->bytes->insert(sink->bytes->end(), data, data + length);
        } catch (const std::bad_alloc&) {
            sink->failed = true;
        } catch (const std::length_error&) {
            sink->failed = true;
        }
    }
    return length;
}

struct ColourMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Owns an open encoder; closing it writes the trailer and frees it.
struct GifEncoder {
    GifFileType* file = nullptr;
    GifEncoder() = default;
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    // true when the trailer was written
    bool close()
    {
        if (file == nullptr)
            return true;
        int error = 0;
        const bool closed = EGifCloseFile(file, &error) == GIF_OK;
        // Cleared whether or not the close succeeded, so the destructor's later call finds null
        // and the encoder is not closed twice.
        file = nullptr;
        return closed;
    }
    ~GifEncoder() { close(); }
};

// The file's width and height: the frame's times the scale.
//   Ok, BadSize (0, or past the format's 16 bits) or BadArgument (scale 0)
GifWriteResult scaled_size(uint32_t width, uint32_t height, uint32_t scale, uint64_t* scaled_width,
                           uint64_t* scaled_height)
{
    if (scale == 0)
        return GifWriteResult::BadArgument;
    if (width == 0 || height == 0 || !checked_mul(width, scale, scaled_width, kGifMaxSide) ||
        !checked_mul(height, scale, scaled_height, kGifMaxSide))
        return GifWriteResult::BadSize;
    return GifWriteResult::Ok;
}

// The sub-blocks run to an empty block that is the last byte.
bool blocks_valid(const std::vector<unsigned char>& blocks)
{
    size_t at = 0;
    while (at < blocks.size() && blocks[at] != 0)
        at += size_t{blocks[at]} + 1;
    return at + 1 == blocks.size();
}

bool arguments_valid(const GifAnimation& a, uint64_t width, uint64_t height)
{
    if (a.frames.empty() || a.background < 0 || a.background > 255 || a.delay > kGifMaxDelay)
        return false;
    for (const GifFrame& frame : a.frames) {
        if (frame.transparent < kGifNoTransparentIndex || frame.transparent > 255)
            return false;
        if (frame.compressed == nullptr ? frame.indices == nullptr
                                        : frame.compressed->width != width || frame.compressed->height != height ||
                                              !blocks_valid(frame.compressed->blocks))
            return false;
    }
    return true;
}

// Owns a giflib colour map.
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapFree>;

// An encoder writing GIF89a into `sink`.
//   Ok, NoMemory or LibraryError
GifWriteResult open_encoder(GifSink* sink, GifEncoder* encoder)
{
    int error = 0;
    encoder->file = EGifOpen(sink, append_gif_bytes, &error);
    if (encoder->file == nullptr)
        return error == E_GIF_ERR_NOT_ENOUGH_MEM ? GifWriteResult::NoMemory : GifWriteResult::LibraryError;
    EGifSetGifVersion(encoder->file, true);
    return GifWriteResult::Ok;
}

// How an encoder that wrote `written` ends: closed, with its result.
GifWriteResult close_encoder(GifEncoder* encoder, const GifSink& sink, bool written)
{
    const int library_error = encoder->file->Error;
    written = encoder->close() && written;
    if (sink.failed || (!written && library_error == E_GIF_ERR_NOT_ENOUGH_MEM))
        return GifWriteResult::NoMemory;
    return written ? GifWriteResult::Ok : GifWriteResult::LibraryError;
}

// The application extension that makes players loop for ever.
bool put_loop(GifFileType* file)
{
    // The block's 11 bytes are these characters without the closing zero.
    static const char kApplication[] = "NETSCAPE2.0";
    const unsigned char loop_forever[3] = {1, 0, 0};  // sub-block 1: the loop count, 16 bits, 0 for ever
    return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(file, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(file, 3, loop_forever) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
}

// An image of the whole screen, its descriptor written (with the code
// size byte): its pixels, each row scaled across and repeated down.
bool put_lines(GifFileType* file, const unsigned char* indices, uint32_t width, uint32_t height, uint32_t scale,
               std::vector<GifPixelType>* row)
{
    const int scaled_width = int(width * scale);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* source = indices + size_t{y} * width;
        GifPixelType* out = row->data();
        if (scale == 1) {
            std::copy(source, source + width, out);
        } else {
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t k = 0; k < scale; ++k)
                    *out++ = source[x];
        }
        for (uint32_t k = 0; k < scale; ++k)
            if (EGifPutLine(file, row->data(), scaled_width) != GIF_OK)
                return false;
    }
    return true;
}

// An image of the whole screen whose data was compressed before: the
// descriptor writes the code size byte and resets the compressor, whose
// state no later call reads; the sub-blocks go out as they are, and the
// empty block ends them.
bool put_compressed(GifFileType* file, const GifCompressedFrame& frame)
{
    if (EGifPutImageDesc(file, 0, 0, int(frame.width), int(frame.height), false, nullptr) != GIF_OK)
        return false;
    const unsigned char* block = frame.blocks.data();
    if (EGifPutCode(file, 8, *block != 0 ? block : nullptr) != GIF_OK)
        return false;
    while (*block != 0) {
        block += size_t{*block} + 1;
        if (EGifPutCodeNext(file, *block != 0 ? block : nullptr) != GIF_OK)
            return false;
    }
    return true;
}

// The frame's control block, then its image.
bool put_frame(GifFileType* file, const GifAnimation& a, const GifFrame& frame, std::vector<GifPixelType>* row)
{
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = int(a.delay);
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
        return false;
    if (frame.compressed != nullptr)
        return put_compressed(file, *frame.compressed);
    return EGifPutImageDesc(file, 0, 0, int(a.width * a.scale), int(a.height * a.scale), false, nullptr) == GIF_OK &&
           put_lines(file, frame.indices, a.width, a.height, a.scale, row);
}

}  // namespace

const char* gif_write_result_text(GifWriteResult result)
{
    switch (result) {
    case GifWriteResult::Ok:
        return "written";
    case GifWriteResult::BadSize:
        return "a size GIF cannot hold";
    case GifWriteResult::BadArgument:
        return "invalid frames";
    case GifWriteResult::NoMemory:
        return "out of memory";
    case GifWriteResult::LibraryError:
        return "the GIF encoder failed";
    }
    // Reached by a value outside the enum, as each case above returns.
    return "the GIF encoder failed";
}

GifWriteResult write_gif_animation(const GifAnimation& a, std::vector<unsigned char>* gif)
{
    gif->clear();
    uint64_t width = 0, height = 0;
    const GifWriteResult sized = scaled_size(a.width, a.height, a.scale, &width, &height);
    if (sized != GifWriteResult::Ok)
        return sized;
    if (!arguments_valid(a, width, height))
        return GifWriteResult::BadArgument;

    std::vector<GifPixelType> row;
    const bool compressed = std::all_of(a.frames.begin(), a.frames.end(),
                                        [](const GifFrame& frame) { return frame.compressed != nullptr; });
    if (!compressed && !resize_checked(row, width))
        return GifWriteResult::NoMemory;
    if (compressed) {
        // The whole file at once: the header, the screen and its colours,
        // the loop, each frame's control block, descriptor, code size and
        // data, and the trailer.
        size_t bytes = 13 + 768 + 19 + 1;
        for (const GifFrame& frame : a.frames)
            bytes += 8 + 10 + 1 + frame.compressed->blocks.size();
        try {
            gif->reserve(bytes);
        } catch (const std::bad_alloc&) {
            return GifWriteResult::NoMemory;
        } catch (const std::length_error&) {
            return GifWriteResult::NoMemory;
        }
    }
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = a.palette[size_t(i) * 3];
        colours[i].Green = a.palette[size_t(i) * 3 + 1];
        colours[i].Blue = a.palette[size_t(i) * 3 + 2];
    }
    const ColourMap map(GifMakeMapObject(256, colours));
    if (!map)
        return GifWriteResult::NoMemory;

    GifSink sink;
    sink.bytes = gif;
    GifEncoder encoder;
    GifWriteResult result = open_encoder(&sink, &encoder);
    if (result != GifWriteResult::Ok)
        return result;
    bool written = EGifPutScreenDesc(encoder.file, int(width), int(height), 8, a.background, map.get()) == GIF_OK &&
                   (!a.loop || put_loop(encoder.file));
    for (size_t f = 0; written && !sink.failed && f < a.frames.size(); ++f)
        written = put_frame(encoder.file, a, a.frames[f], &row);
    result = close_encoder(&encoder, sink, written);
    if (result != GifWriteResult::Ok)
        gif->clear();
    return result;
}

GifWriteResult compress_gif_frame(const unsigned char* indices, uint32_t width, uint32_t height, uint32_t scale,
                                  GifCompressedFrame* frame)
{
    *frame = GifCompressedFrame();
    uint64_t scaled_width = 0, scaled_height = 0;
    const GifWriteResult sized = scaled_size(width, height, scale, &scaled_width, &scaled_height);
    if (sized != GifWriteResult::Ok)
        return sized;
    if (indices == nullptr)
        return GifWriteResult::BadArgument;
    std::vector<GifPixelType> row;
    if (!resize_checked(row, scaled_width))
        return GifWriteResult::NoMemory;
    // The colours do not reach the data; the map's 256 entries set the code size.
    const ColourMap map(GifMakeMapObject(256, nullptr));
    if (!map)
        return GifWriteResult::NoMemory;

    // The screen, then the image descriptor and the code size byte; what
    // follows is the data, up to the trailer the close writes.
    std::vector<unsigned char> file;
    GifSink sink;
    sink.bytes = &file;
    GifEncoder encoder;
    GifWriteResult result = open_encoder(&sink, &encoder);
    if (result != GifWriteResult::Ok)
        return result;
    size_t data = 0;
    bool written =
        EGifPutScreenDesc(encoder.file, int(scaled_width), int(scaled_height), 8, 0, map.get()) == GIF_OK &&
        EGifPutImageDesc(encoder.file, 0, 0, int(scaled_width), int(scaled_height), false, nullptr) == GIF_OK;
    if (written) {
        data = file.size();
        written = put_lines(encoder.file, indices, width, height, scale, &row);
    }
    result = close_encoder(&encoder, sink, written);
    if (result != GifWriteResult::Ok)
        return result;
    if (file.size() < data + 2 || file.back() != ';')
        return GifWriteResult::LibraryError;
    try {
        frame->blocks.assign(file.begin() + std::ptrdiff_t(data), file.end() - 1);
    } catch (const std::bad_alloc&) {
        return GifWriteResult::NoMemory;
    }
    if (!blocks_valid(frame->blocks)) {
        *frame = GifCompressedFrame();
        return GifWriteResult::LibraryError;
    }
    frame->width = uint32_t(scaled_width);
    frame->height = uint32_t(scaled_height);
    return GifWriteResult::Ok;
}

}  // namespace pixfmt
