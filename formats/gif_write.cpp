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
        file = nullptr;
        return closed;
    }
    ~GifEncoder() { close(); }
};

bool arguments_valid(const GifAnimation& a)
{
    if (a.frames.empty() || a.scale == 0 || a.background < 0 || a.background > 255 || a.delay > kGifMaxDelay)
        return false;
    for (const GifFrame& frame : a.frames) {
        if (frame.indices == nullptr || frame.transparent < kGifNoTransparentIndex || frame.transparent > 255)
            return false;
    }
    return true;
}

// The application extension that makes players loop for ever.
bool put_loop(GifFileType* file)
{
    static const char kApplication[] = "NETSCAPE2.0";
    const unsigned char loop_forever[3] = {1, 0, 0};  // sub-block 1: the loop count, 16 bits, 0 for ever
    return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(file, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(file, 3, loop_forever) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
}

// The frame's control block, then its pixels, each row scaled across and
// repeated down.
bool put_frame(GifFileType* file, const GifAnimation& a, const GifFrame& frame, std::vector<GifPixelType>* row)
{
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = int(a.delay);
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int width = int(a.width * a.scale);
    const int height = int(a.height * a.scale);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) != GIF_OK)
        return false;
    for (uint32_t y = 0; y < a.height; ++y) {
        const unsigned char* source = frame.indices + size_t{y} * a.width;
        GifPixelType* out = row->data();
        if (a.scale == 1) {
            std::copy(source, source + a.width, out);
        } else {
            for (uint32_t x = 0; x < a.width; ++x)
                for (uint32_t k = 0; k < a.scale; ++k)
                    *out++ = source[x];
        }
        for (uint32_t k = 0; k < a.scale; ++k)
            if (EGifPutLine(file, row->data(), width) != GIF_OK)
                return false;
    }
    return true;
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
    return "the GIF encoder failed";
}

GifWriteResult write_gif_animation(const GifAnimation& a, std::vector<unsigned char>* gif)
{
    gif->clear();
    uint64_t width = 0, height = 0;
    if (a.width == 0 || a.height == 0 || !checked_mul(a.width, a.scale, &width, kGifMaxSide) ||
        !checked_mul(a.height, a.scale, &height, kGifMaxSide))
        return a.scale == 0 ? GifWriteResult::BadArgument : GifWriteResult::BadSize;
    if (!arguments_valid(a))
        return GifWriteResult::BadArgument;

    std::vector<GifPixelType> row;
    if (!resize_checked(row, width))
        return GifWriteResult::NoMemory;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = a.palette[size_t(i) * 3];
        colours[i].Green = a.palette[size_t(i) * 3 + 1];
        colours[i].Blue = a.palette[size_t(i) * 3 + 2];
    }
    const std::unique_ptr<ColorMapObject, ColourMapFree> map(GifMakeMapObject(256, colours));
    if (!map)
        return GifWriteResult::NoMemory;

    GifSink sink;
    sink.bytes = gif;
    GifEncoder encoder;
    int error = 0;
    encoder.file = EGifOpen(&sink, append_gif_bytes, &error);
    if (encoder.file == nullptr)
        return error == E_GIF_ERR_NOT_ENOUGH_MEM ? GifWriteResult::NoMemory : GifWriteResult::LibraryError;
    EGifSetGifVersion(encoder.file, true);
    bool written = EGifPutScreenDesc(encoder.file, int(width), int(height), 8, a.background, map.get()) == GIF_OK &&
                   (!a.loop || put_loop(encoder.file));
    for (size_t f = 0; written && !sink.failed && f < a.frames.size(); ++f)
        written = put_frame(encoder.file, a, a.frames[f], &row);
    const int library_error = encoder.file->Error;
    written = encoder.close() && written;
    if (sink.failed || (!written && library_error == E_GIF_ERR_NOT_ENOUGH_MEM)) {
        gif->clear();
        return GifWriteResult::NoMemory;
    }
    if (!written) {
        gif->clear();
        return GifWriteResult::LibraryError;
    }
    return GifWriteResult::Ok;
}

}  // namespace pixfmt
