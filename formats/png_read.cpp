/*
 * Decodes PNG bytes held in memory into palette indices, a transparency mask or RGBA pixels, or
 * reads just the header's size. The three picture readers share one path: open a libspng decoder
 * under limits, check the colour type, unpack all rows into one buffer, then let a fill function
 * turn them into the caller's image. The steps run in that order because each relies on the one
 * before, and the first result other than Ok stops the path. Two results, PartialAlpha and
 * MaskGreyLevel, are warnings that still leave a whole picture behind.
 */
#include "formats/png_read.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "common/checked_size.h"
#include "formats/spng_context.h"

namespace pixfmt {

namespace {

// PNG's limit on either side, and libspng's on its limits.
constexpr uint32_t kMaxSide = 0x7FFFFFFFu;

// A deflate stream unpacks to at most 1032 times its length, so a file of
// `size` bytes cannot hold more rows than this; a header that claims more
// is refused before its rows are allocated.
constexpr uint64_t kMaxInflation = 1032;

// Folds libspng's codes into the reader's results; a code without a case of its own counts as
// Corrupt, so no error can pass for Ok.
PngReadResult map_spng_error(int error)
{
    switch (error) {
    case SPNG_OK:
        return PngReadResult::Ok;
    case SPNG_ESIGNATURE:
        return PngReadResult::NotPng;
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return PngReadResult::Truncated;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return PngReadResult::TooLarge;
    case SPNG_ECHUNK_LIMITS:
        return PngReadResult::ChunkTooLarge;
    case SPNG_EMEM:
        return PngReadResult::NoMemory;
    default:
        return PngReadResult::Corrupt;
    }
}

// A decoder over `data` with the caller's size limits and chunk limits in
// proportion to the data, its header read; `ihdr` filled on PngReadResult::Ok.
PngReadResult open_png(SpngContext& ctx, spng_ihdr& ihdr, const unsigned char* data, size_t size,
                       const ReadLimits& limits)
{
    if (data == nullptr || size == 0)
        return PngReadResult::Truncated;
    ctx = new_spng_context(0);
    if (!ctx)
        return PngReadResult::NoMemory;
    // libspng refuses limits above 2^31 - 1, and that refusal would come back as Corrupt whatever
    // the file; a caller's 0xFFFFFFFF is therefore lowered first.
    const uint32_t max_width = limits.max_width < kMaxSide ? limits.max_width : kMaxSide;
    const uint32_t max_height = limits.max_height < kMaxSide ? limits.max_height : kMaxSide;
    // Text and profile chunks are unpacked by libspng (and then ignored):
    // they may take a few times the file's length, no more.
    uint64_t chunk_limit = 0;
    // Eight times the length plus 64 KiB, so that small files still have room: 1000 bytes allow
    // 8000 + 65536 = 73536. Capping the product at kMaxSide - 65536 keeps the sum within kMaxSide.
    if (!checked_mul(size, 8, &chunk_limit, kMaxSide - 65536))
        chunk_limit = kMaxSide - 65536;
    chunk_limit += 65536;
    // A damaged ancillary chunk is an error too: libspng would otherwise drop
    // it quietly, and a dropped tRNS turns transparent pixels opaque.
    if (spng_set_image_limits(ctx.get(), max_width, max_height) != 0 ||
        spng_set_chunk_limits(ctx.get(), size_t(chunk_limit), size_t(chunk_limit)) != 0 ||
        spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0)
        return PngReadResult::Corrupt;
    // libspng reads from `data` in place, so the bytes must stay valid for as long as `ctx` is
    // used.
    const int error = spng_set_png_buffer(ctx.get(), data, size);
    if (error != 0)
        return map_spng_error(error);
    return map_spng_error(spng_get_ihdr(ctx.get(), &ihdr));
}

// Decodes the rows into `rows` in `format` (SPNG_FMT_PNG: as the file stores
// them, samples packed, no filter bytes), and the chunks after them up to IEND.
PngReadResult decode_rows(spng_ctx* ctx, const spng_ihdr& ihdr, size_t size, std::vector<unsigned char>& rows,
                          int format = SPNG_FMT_PNG)
{
    // `stored` is the size of the rows as the file packs them, which the plausibility check needs;
    // `length` is the size in the requested output format, which the buffer needs. They differ for
    // RGBA output: a 1-bit row of 8 pixels is 1 byte stored and 32 bytes decoded.
    size_t stored = 0;
    size_t length = 0;
    int error = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &stored);
    if (error == 0)
        error = spng_decoded_image_size(ctx, format, &length);
    if (error != 0)
        return map_spng_error(error);
    // The stream holds a filter byte before every row.
    uint64_t stream = 0;
    uint64_t most = 0;
    // A 100-byte file can unpack to at most 103200 bytes, so a header that needs more means data
    // are missing. A product that overflows is refused the same way.
    if (!checked_add(stored, ihdr.height, &stream) || !checked_mul(size, kMaxInflation, &most) || stream > most)
        return PngReadResult::Truncated;
    // Interlaced rows of fewer than 8 bits a sample are merged into bytes
    // that must start cleared.
    rows.assign(length, 0);
    error = spng_decode_image(ctx, rows.data(), rows.size(), format, format == SPNG_FMT_PNG ? 0 : SPNG_DECODE_TRNS);
    // The pixels may be complete while the file is cut or damaged after them; reading on to the
    // end makes that an error too.
    if (error == 0)
        error = spng_decode_chunks(ctx);
    return map_spng_error(error);
}

// Sample x of a row of `depth`-bit samples (1, 2, 4, 8, or 16 in the
// machine's byte order), the leftmost in the top bits.
inline unsigned sample_at(const unsigned char* row, uint32_t x, unsigned depth)
{
    switch (depth) {
    case 16: {
        uint16_t value;
        memcpy(&value, row + 2 * size_t(x), 2);
        return value;
    }
    case 8:
        return row[x];
    default: {
        // For 2-bit samples and x = 5: four to a byte, so byte 1, position 1 in it, shift 8 - 2 *
        // 2 = 4, and the mask 3 keeps bits 5 and 4.
        const unsigned per_byte = 8 / depth;
        const unsigned shift = 8 - depth * (x % per_byte + 1);
        return (row[x / per_byte] >> shift) & ((1u << depth) - 1);
    }
    }
}

// The shared path of the picture readers. `check_kind` sees only the header, so an unwanted colour
// type is turned away before any row is allocated; `fill` runs after a full decode and may still
// ask the decoder for its palette and transparency.
template <class Image>
PngReadResult read_as(Image& image, const unsigned char* data, size_t size, const ReadLimits& limits,
                      PngReadResult (*check_kind)(const spng_ihdr&),
                      PngReadResult (*fill)(Image&, spng_ctx*, const spng_ihdr&, std::vector<unsigned char>&),
                      int format = SPNG_FMT_PNG)
{
    // Drops whatever an earlier read left; the fill functions count on the defaults, such as
    // palette entries of 0 and opaque alpha.
    image = Image{};
    PngReadResult result = PngReadResult::Ok;
    try {
        SpngContext ctx;
        spng_ihdr ihdr{};
        result = open_png(ctx, ihdr, data, size, limits);
        if (result == PngReadResult::Ok)
            result = check_kind(ihdr);
        std::vector<unsigned char> rows;
        if (result == PngReadResult::Ok)
            result = decode_rows(ctx.get(), ihdr, size, rows, format);
        if (result == PngReadResult::Ok) {
            image.width = ihdr.width;
            image.height = ihdr.height;
            result = fill(image, ctx.get(), ihdr, rows);
        }
    } catch (const std::bad_alloc&) {
        // Allocations here and in the fill functions report failure by throwing; both exceptions
        // become a result, length_error being what a vector throws for a size beyond its maximum.
        result = PngReadResult::NoMemory;
    } catch (const std::length_error&) {
        result = PngReadResult::NoMemory;
    }
    // A fill can stop halfway, with size, palette and some indices already set, so all of it is
    // discarded unless the picture is whole.
    if (result != PngReadResult::Ok && result != PngReadResult::PartialAlpha && result != PngReadResult::MaskGreyLevel)
        image = Image{};
    return result;
}

PngReadResult indexed_kind(const spng_ihdr& ihdr)
{
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_INDEXED:
        return PngReadResult::Ok;
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return PngReadResult::Grey;
    default:
        return PngReadResult::TrueColour;
    }
}

// Copies the palette first, because its entry count is the bound each index is checked against,
// then widens the samples to one byte each, and last lays the tRNS opacity over the opaque
// defaults.
PngReadResult fill_indexed(IndexedImage& image, spng_ctx* ctx, const spng_ihdr& ihdr, std::vector<unsigned char>& rows)
{
    spng_plte plte{};
    int error = spng_get_plte(ctx, &plte);
    if (error != 0)
        return map_spng_error(error);
    if (plte.n_entries == 0 || plte.n_entries > 256)
        return PngReadResult::Corrupt;
    image.colours = plte.n_entries;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        image.palette[3 * i] = plte.entries[i].red;
        image.palette[3 * i + 1] = plte.entries[i].green;
        image.palette[3 * i + 2] = plte.entries[i].blue;
    }
    image.index.resize(size_t(ihdr.width) * ihdr.height);
    // Rows are padded to whole bytes, so the step comes from the buffer: 10 pixels of 1 bit take 2
    // bytes. The division is sound because PNG forbids a height of 0.
    const size_t row_bytes = rows.size() / ihdr.height;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const unsigned char* row = rows.data() + y * row_bytes;
        unsigned char* out = image.index.data() + size_t(y) * ihdr.width;
        for (uint32_t x = 0; x < ihdr.width; ++x) {
            const unsigned value = sample_at(row, x, ihdr.bit_depth);
            // A 4-bit file with 10 colours can still store 12; refusing it keeps every index below
            // `colours`, and so within a byte.
            if (value >= image.colours)
                return PngReadResult::IndexPastPalette;
            out[x] = static_cast<unsigned char>(value);
        }
    }
    spng_trns trns{};
    error = spng_get_trns(ctx, &trns);
    // No tRNS chunk is an ordinary case, not a fault: all entries stay opaque.
    if (error == SPNG_ECHUNKAVAIL)
        return PngReadResult::Ok;
    if (error != 0)
        return map_spng_error(error);
    PngReadResult result = PngReadResult::Ok;
    // tRNS may be shorter than the palette. With values 0, 255, 128, entry 2 gives PartialAlpha
    // and entries from 3 on stay 255; the loop goes on after a partial value so that `alpha` is
    // complete.
    for (uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) {
        image.alpha[i] = trns.type3_alpha[i];
        if (trns.type3_alpha[i] != 0 && trns.type3_alpha[i] != 255)
            result = PngReadResult::PartialAlpha;
    }
    return result;
}

PngReadResult mask_kind(const spng_ihdr& ihdr)
{
    return ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ? PngReadResult::Ok : PngReadResult::NotGrey;
}

PngReadResult fill_mask(MaskImage& mask, spng_ctx*, const spng_ihdr& ihdr, std::vector<unsigned char>& rows)
{
    // The highest sample value at this depth: 1 for 1 bit, 255 for 8, 65535 for 16.
    const unsigned white = (1u << ihdr.bit_depth) - 1;
    mask.transparent.resize(size_t(ihdr.width) * ihdr.height);
    const size_t row_bytes = rows.size() / ihdr.height;
    PngReadResult result = PngReadResult::Ok;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const unsigned char* row = rows.data() + y * row_bytes;
        unsigned char* out = mask.transparent.data() + size_t(y) * ihdr.width;
        for (uint32_t x = 0; x < ihdr.width; ++x) {
            const unsigned value = sample_at(row, x, ihdr.bit_depth);
            if (value != 0 && value != white)
                result = PngReadResult::MaskGreyLevel;
            // Grey levels are split at the middle: at 8 bits 127 gives 254, below 255, so 0, while
            // 128 gives 256, so 1.
            out[x] = 2 * value >= white ? 1 : 0;
        }
    }
    return result;
}

PngReadResult any_kind(const spng_ihdr&)
{
    return PngReadResult::Ok;
}

PngReadResult fill_rgba(RgbaImage& image, spng_ctx*, const spng_ihdr&, std::vector<unsigned char>& rows)
{
    // The rows were already decoded as RGBA8, so the buffer changes hands without a copy.
    image.rgba.swap(rows);
    return PngReadResult::Ok;
}

}  // namespace

PngReadResult read_png_size(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height)
{
    SpngContext ctx;
    spng_ihdr ihdr{};
    // The widest limits PNG permits, so a valid header is not refused for its size; the outputs
    // are written only on Ok.
    const PngReadResult result = open_png(ctx, ihdr, data, size, ReadLimits{kMaxSide, kMaxSide});
    if (result == PngReadResult::Ok) {
        *width = ihdr.width;
        *height = ihdr.height;
    }
    return result;
}

PngReadResult read_indexed_png(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    return read_as(image, data, size, limits, indexed_kind, fill_indexed);
}

PngReadResult read_mask_png(MaskImage& mask, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    return read_as(mask, data, size, limits, mask_kind, fill_mask);
}

PngReadResult read_rgba_png(RgbaImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    return read_as(image, data, size, limits, any_kind, fill_rgba, SPNG_FMT_RGBA8);
}

// The phrases are string literals, so the caller must not free them; a value outside the enum
// still gets a phrase.
const char* png_read_result_text(PngReadResult result)
{
    switch (result) {
    case PngReadResult::Ok:
        return "read";
    case PngReadResult::NotPng:
        return "not a PNG file";
    case PngReadResult::Truncated:
        return "the file is cut short";
    case PngReadResult::Corrupt:
        return "damaged PNG data";
    case PngReadResult::TooLarge:
        return "the picture is larger than allowed";
    case PngReadResult::ChunkTooLarge:
        return "a text or profile chunk too large for the file";
    case PngReadResult::TrueColour:
        return "true colour, not palette indices";
    case PngReadResult::Grey:
        return "grey levels, not palette indices";
    case PngReadResult::NotGrey:
        return "not a grey picture without alpha, as a mask must be";
    case PngReadResult::IndexPastPalette:
        return "a pixel's index lies past the end of the palette";
    case PngReadResult::PartialAlpha:
        return "a palette entry is partly transparent";
    case PngReadResult::MaskGreyLevel:
        return "a mask pixel is neither black nor white";
    case PngReadResult::NoMemory:
        return "out of memory";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
