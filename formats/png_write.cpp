#include "formats/png_write.h"

#include <zlib.h>

#include <new>
#include <stdexcept>

#include "common/checked_size.h"
#include "formats/spng_context.h"

namespace pixfmt {

namespace {

// PNG's limit on either side.
constexpr uint32_t kMaxSide = 0x7FFFFFFFu;

// libspng hands the file over chunk by chunk.
int append_to_vector(spng_ctx*, void* user, void* src, size_t length)
{
    return append_png_bytes(user, static_cast<const unsigned char*>(src), length) == 0 ? 0 : SPNG_IO_ERROR;
}

PngWriteResult encode_result(int spng_error)
{
    if (spng_error == 0)
        return PngWriteResult::Ok;
    // zlib's set-up fails only for want of memory with the settings given here.
    if (spng_error == SPNG_EMEM || spng_error == SPNG_IO_ERROR || spng_error == SPNG_EZLIB_INIT)
        return PngWriteResult::NoMemory;
    return PngWriteResult::LibraryError;
}

// zlib's window and memory level, as small as leave the compressed stream of
// `stream_bytes` (0: not known) what the defaults (15 and 8) make of it: a
// stream shorter than the window less zlib's lookahead of 262 bytes finds
// every match it would find in the largest window, and the run-length
// strategy, which uses no hash table, ends its blocks only when 2^(level +
// 6) - 1 symbols are pending (each byte one symbol at most). Setting up the
// defaults cleared a 64 KiB hash table for every sprite of a few KiB.
struct ZlibSizes {
    int window_bits = 15;
    int mem_level = 8;
};

ZlibSizes zlib_sizes(int compression, size_t stream_bytes)
{
    ZlibSizes sizes;
    if (stream_bytes == 0)
        return sizes;
    for (int bits = 9; bits < 15; ++bits) {
        if (stream_bytes + 262 <= (size_t{1} << bits)) {
            sizes.window_bits = bits;
            break;
        }
    }
    if (compression == PNG_RUNS) {
        for (int level = 1; level < 8; ++level) {
            if (stream_bytes + 2 <= (size_t{1} << (level + 6))) {
                sizes.mem_level = level;
                break;
            }
        }
    }
    return sizes;
}

// Sets the zlib level and strategy and the row filter on `ctx`, for a
// compressed stream of `stream_bytes` (0: not known).
int set_compression(spng_ctx* ctx, int compression, int filter_choice, size_t stream_bytes = 0)
{
    int error = spng_set_option(ctx, SPNG_FILTER_CHOICE, filter_choice);
    if (compression == PNG_STORED) {
        // A smaller window and hash table than zlib's defaults cost less to
        // set up and store the same blocks.
        if (error == 0)
            error = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 0);
        if (error == 0)
            error = spng_set_option(ctx, SPNG_IMG_WINDOW_BITS, 12);
        if (error == 0)
            error = spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, 4);
    } else {
        if (error == 0)
            error = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
        if (error == 0)
            error = spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY,
                                    compression == PNG_RUNS ? Z_RLE : Z_DEFAULT_STRATEGY);
        const ZlibSizes sizes = zlib_sizes(compression, stream_bytes);
        if (error == 0 && sizes.window_bits != 15)
            error = spng_set_option(ctx, SPNG_IMG_WINDOW_BITS, sizes.window_bits);
        if (error == 0 && sizes.mem_level != 8)
            error = spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, sizes.mem_level);
    }
    return error;
}

// Encodes `rows` (the PNG's samples, packed, `height` rows without filter
// bytes) with the header, palette and transparency the caller has set on `ctx`.
PngWriteResult encode(spng_ctx* ctx, std::vector<unsigned char>& png, const unsigned char* rows, size_t length,
                      uint32_t height, int compression)
{
    // libspng puts a filter byte before each row.
    int error = set_compression(ctx, compression, SPNG_DISABLE_FILTERING, length + height);
    if (error == 0)
        error = spng_set_png_stream(ctx, append_to_vector, &png);
    if (error == 0)
        error = spng_encode_image(ctx, rows, length, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    const PngWriteResult result = encode_result(error);
    if (result != PngWriteResult::Ok)
        png.clear();
    return result;
}

// An encoder with the picture's header set; null, with *result set, when
// it cannot be made.
SpngContext new_encoder(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type, PngWriteResult* result)
{
    SpngContext ctx = new_spng_context(SPNG_CTX_ENCODER);
    if (!ctx) {
        *result = PngWriteResult::NoMemory;
        return ctx;
    }
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = bit_depth;
    ihdr.color_type = colour_type;
    *result = encode_result(spng_set_ihdr(ctx.get(), &ihdr));
    if (*result != PngWriteResult::Ok)
        ctx.reset();
    return ctx;
}

bool valid_size(uint32_t width, uint32_t height)
{
    return width != 0 && height != 0 && width <= kMaxSide && height <= kMaxSide;
}

bool valid_compression(int compression)
{
    return compression == PNG_STORED || compression == PNG_RUNS || compression == PNG_MATCHES;
}

// The PLTE of 256 entries and, for an index 0 to 255, the tRNS chunk that
// makes it fully transparent and every other entry opaque.
int set_palette(spng_ctx* ctx, const Rgb256& palette, int transparent_index)
{
    spng_plte plte{};
    plte.n_entries = 256;
    for (unsigned i = 0; i < 256; ++i)
        plte.entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255};
    int error = spng_set_plte(ctx, &plte);
    if (error == 0 && transparent_index != kNoTransparentIndex) {
        // Entries past the end of tRNS are opaque, so it stops at the transparent one.
        spng_trns trns{};
        trns.n_type3_entries = uint32_t(transparent_index) + 1;
        for (uint32_t i = 0; i < trns.n_type3_entries; ++i)
            trns.type3_alpha[i] = 255;
        trns.type3_alpha[transparent_index] = 0;
        error = spng_set_trns(ctx, &trns);
    }
    return error;
}

// The row writer's stream: libspng hands the file over chunk by chunk.
int to_row_sink(spng_ctx*, void* user, void* src, size_t length)
{
    auto* writer = static_cast<PngRowWriter*>(user);
    if (writer->sink(writer->user, static_cast<const unsigned char*>(src), length) != 0) {
        writer->sink_failed = true;
        return SPNG_IO_ERROR;
    }
    return 0;
}

int row_filter_choice(int filter)
{
    switch (filter) {
    case PNG_FILTER_ROWS_SUB:
        return SPNG_FILTER_CHOICE_SUB;
    case PNG_FILTER_ROWS_UP:
        return SPNG_FILTER_CHOICE_UP;
    case PNG_FILTER_ROWS_SUB_UP:
        return SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP;
    default:
        return SPNG_DISABLE_FILTERING;
    }
}

PngWriteResult row_result(const PngRowWriter* writer, int spng_error)
{
    if (spng_error != 0 && writer->sink_failed)
        return PngWriteResult::OutputFailed;
    return encode_result(spng_error);
}

}  // namespace

PngWriteResult write_indexed_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height,
                                 const unsigned char* index, const Rgb256& palette, int transparent_index,
                                 int compression)
{
    png.clear();
    if (!valid_size(width, height))
        return PngWriteResult::BadSize;
    uint64_t pixels = 0;
    if (!checked_mul(width, height, &pixels, SIZE_MAX))
        return PngWriteResult::BadSize;
    if (index == nullptr || transparent_index < kNoTransparentIndex || transparent_index > 255 ||
        !valid_compression(compression))
        return PngWriteResult::BadArgument;
    PngWriteResult result = PngWriteResult::Ok;
    SpngContext ctx = new_encoder(width, height, 8, SPNG_COLOR_TYPE_INDEXED, &result);
    if (!ctx)
        return result;
    const int error = set_palette(ctx.get(), palette, transparent_index);
    if (error != 0)
        return encode_result(error);
    return encode(ctx.get(), png, index, size_t(pixels), height, compression);
}

PngWriteResult write_mask_png(std::vector<unsigned char>& png, uint32_t width, uint32_t height,
                              const unsigned char* transparent, int compression)
{
    png.clear();
    if (!valid_size(width, height))
        return PngWriteResult::BadSize;
    const uint64_t row_bytes = (uint64_t{width} + 7) / 8;
    uint64_t length = 0;
    if (!checked_mul(row_bytes, height, &length, SIZE_MAX))
        return PngWriteResult::BadSize;
    if (transparent == nullptr || !valid_compression(compression))
        return PngWriteResult::BadArgument;
    std::vector<unsigned char> rows;
    try {
        rows.assign(size_t(length), 0);
    } catch (const std::bad_alloc&) {
        return PngWriteResult::NoMemory;
    } catch (const std::length_error&) {
        return PngWriteResult::NoMemory;
    }
    // One bit a pixel, the leftmost in the top bit; each row starts a byte.
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* in = transparent + size_t(y) * width;
        unsigned char* out = rows.data() + size_t(y) * size_t(row_bytes);
        for (uint32_t x = 0; x < width; ++x)
            if (in[x] != 0)
                out[x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
    }
    PngWriteResult result = PngWriteResult::Ok;
    SpngContext ctx = new_encoder(width, height, 1, SPNG_COLOR_TYPE_GRAYSCALE, &result);
    if (!ctx)
        return result;
    return encode(ctx.get(), png, rows.data(), rows.size(), height, compression);
}

void PngRowEncoderFree::operator()(spng_ctx* ctx) const
{
    spng_ctx_free(ctx);
}

int append_png_bytes(void* user, const unsigned char* bytes, size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(user);
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        return 1;
    }
    return 0;
}

PngWriteResult png_rows_begin(PngRowWriter* writer, const PngRowHeader& header, PngByteSink sink, void* user)
{
    writer->ctx.reset();
    writer->rows_left = 0;
    writer->sink = sink;
    writer->user = user;
    writer->sink_failed = false;
    writer->result = PngWriteResult::BadSize;
    if (!valid_size(header.width, header.height))
        return writer->result;
    const unsigned channels = header.colour == PNG_COLOUR_INDEXED ? 1 : header.colour == PNG_COLOUR_RGB ? 3 : 4;
    uint64_t row_bytes = 0;
    if (!checked_mul(header.width, channels, &row_bytes, SIZE_MAX / 2))
        return writer->result;
    writer->result = PngWriteResult::BadArgument;
    const bool indexed = header.colour == PNG_COLOUR_INDEXED;
    if (sink == nullptr || header.colour < PNG_COLOUR_INDEXED || header.colour > PNG_COLOUR_RGBA ||
        header.filter < PNG_FILTER_ROWS_NONE || header.filter > PNG_FILTER_ROWS_SUB_UP ||
        !valid_compression(header.compression) || header.transparent_index < kNoTransparentIndex ||
        header.transparent_index > 255 || (!indexed && header.transparent_index != kNoTransparentIndex))
        return writer->result;
    const uint8_t colour_type = indexed                           ? uint8_t(SPNG_COLOR_TYPE_INDEXED)
                                : header.colour == PNG_COLOUR_RGB ? uint8_t(SPNG_COLOR_TYPE_TRUECOLOR)
                                                                  : uint8_t(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    SpngContext ctx = new_encoder(header.width, header.height, 8, colour_type, &writer->result);
    if (!ctx)
        return writer->result;
    int error = indexed ? set_palette(ctx.get(), header.palette, header.transparent_index) : 0;
    if (error == 0)
        error = set_compression(ctx.get(), header.compression, row_filter_choice(header.filter));
    if (error == 0)
        error = spng_set_png_stream(ctx.get(), to_row_sink, writer);
    if (error == 0)
        error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    writer->result = row_result(writer, error);
    if (writer->result != PngWriteResult::Ok)
        return writer->result;
    writer->ctx.reset(ctx.release());
    writer->row_bytes = size_t(row_bytes);
    writer->rows_left = header.height;
    return PngWriteResult::Ok;
}

PngWriteResult png_rows_put(PngRowWriter* writer, const unsigned char* row)
{
    if (writer->result != PngWriteResult::Ok)
        return writer->result;
    if (row == nullptr || !writer->ctx || writer->rows_left == 0)
        return PngWriteResult::BadArgument;
    const int error = spng_encode_row(writer->ctx.get(), row, writer->row_bytes);
    --writer->rows_left;
    if (writer->sink_failed)
        writer->result = PngWriteResult::OutputFailed;
    else if (writer->rows_left == 0)  // the last row ends the image and, with it, the file
        writer->result =
            error == SPNG_EOI ? PngWriteResult::Ok : row_result(writer, error == 0 ? SPNG_EINTERNAL : error);
    else
        writer->result = row_result(writer, error);
    return writer->result;
}

const char* png_write_result_text(PngWriteResult result)
{
    switch (result) {
    case PngWriteResult::Ok:
        return "written";
    case PngWriteResult::BadSize:
        return "a width or height PNG cannot hold";
    case PngWriteResult::BadArgument:
        return "no pixels, a transparent index outside 0 to 255, or an unknown compression";
    case PngWriteResult::NoMemory:
        return "out of memory";
    case PngWriteResult::LibraryError:
        return "the PNG library refused the picture";
    case PngWriteResult::OutputFailed:
        return "the output refused the bytes";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
