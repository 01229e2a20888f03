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

int map_spng_error(int error)
{
    switch (error) {
    case SPNG_OK:
        return PNG_READ_OK;
    case SPNG_ESIGNATURE:
        return PNG_READ_NOT_PNG;
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return PNG_READ_TRUNCATED;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return PNG_READ_TOO_LARGE;
    case SPNG_ECHUNK_LIMITS:
        return PNG_READ_CHUNK_TOO_LARGE;
    case SPNG_EMEM:
        return PNG_READ_NO_MEMORY;
    default:
        return PNG_READ_CORRUPT;
    }
}

// A decoder over `data` with the caller's size limits and chunk limits in
// proportion to the data, its header read; `ihdr` filled on PNG_READ_OK.
int open_png(SpngContext& ctx, spng_ihdr& ihdr, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    if (data == nullptr || size == 0)
        return PNG_READ_TRUNCATED;
    ctx = new_spng_context(0);
    if (!ctx)
        return PNG_READ_NO_MEMORY;
    const uint32_t max_width = limits.max_width < kMaxSide ? limits.max_width : kMaxSide;
    const uint32_t max_height = limits.max_height < kMaxSide ? limits.max_height : kMaxSide;
    // Text and profile chunks are unpacked by libspng (and then ignored):
    // they may take a few times the file's length, no more.
    uint64_t chunk_limit = 0;
    if (!checked_mul(size, 8, &chunk_limit, kMaxSide - 65536))
        chunk_limit = kMaxSide - 65536;
    chunk_limit += 65536;
    // A damaged ancillary chunk is an error too: libspng would otherwise drop
    // it quietly, and a dropped tRNS turns transparent pixels opaque.
    if (spng_set_image_limits(ctx.get(), max_width, max_height) != 0 ||
        spng_set_chunk_limits(ctx.get(), size_t(chunk_limit), size_t(chunk_limit)) != 0 ||
        spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0)
        return PNG_READ_CORRUPT;
    const int error = spng_set_png_buffer(ctx.get(), data, size);
    if (error != 0)
        return map_spng_error(error);
    return map_spng_error(spng_get_ihdr(ctx.get(), &ihdr));
}

// Decodes the rows as the file stores them (samples packed, no filter
// bytes) into `rows`, and the chunks after them up to IEND.
int decode_rows(spng_ctx* ctx, const spng_ihdr& ihdr, size_t size, std::vector<unsigned char>& rows)
{
    size_t length = 0;
    int error = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &length);
    if (error != 0)
        return map_spng_error(error);
    // The stream holds a filter byte before every row.
    uint64_t stream = 0;
    uint64_t most = 0;
    if (!checked_add(length, ihdr.height, &stream) || !checked_mul(size, kMaxInflation, &most) || stream > most)
        return PNG_READ_TRUNCATED;
    // Interlaced rows of fewer than 8 bits a sample are merged into bytes
    // that must start cleared.
    rows.assign(length, 0);
    error = spng_decode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, 0);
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
        const unsigned per_byte = 8 / depth;
        const unsigned shift = 8 - depth * (x % per_byte + 1);
        return (row[x / per_byte] >> shift) & ((1u << depth) - 1);
    }
    }
}

template <class Image>
int read_as(Image& image, const unsigned char* data, size_t size, const ReadLimits& limits,
            int (*check_kind)(const spng_ihdr&), int (*fill)(Image&, spng_ctx*, const spng_ihdr&,
                                                             const std::vector<unsigned char>&))
{
    image = Image{};
    int result = PNG_READ_OK;
    try {
        SpngContext ctx;
        spng_ihdr ihdr{};
        result = open_png(ctx, ihdr, data, size, limits);
        if (result == PNG_READ_OK)
            result = check_kind(ihdr);
        std::vector<unsigned char> rows;
        if (result == PNG_READ_OK)
            result = decode_rows(ctx.get(), ihdr, size, rows);
        if (result == PNG_READ_OK) {
            image.width = ihdr.width;
            image.height = ihdr.height;
            result = fill(image, ctx.get(), ihdr, rows);
        }
    } catch (const std::bad_alloc&) {
        result = PNG_READ_NO_MEMORY;
    } catch (const std::length_error&) {
        result = PNG_READ_NO_MEMORY;
    }
    if (result != PNG_READ_OK && result != PNG_READ_PARTIAL_ALPHA && result != PNG_READ_MASK_GREY_LEVEL)
        image = Image{};
    return result;
}

int indexed_kind(const spng_ihdr& ihdr)
{
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_INDEXED:
        return PNG_READ_OK;
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return PNG_READ_GREY;
    default:
        return PNG_READ_TRUE_COLOUR;
    }
}

int fill_indexed(IndexedImage& image, spng_ctx* ctx, const spng_ihdr& ihdr, const std::vector<unsigned char>& rows)
{
    spng_plte plte{};
    int error = spng_get_plte(ctx, &plte);
    if (error != 0)
        return map_spng_error(error);
    if (plte.n_entries == 0 || plte.n_entries > 256)
        return PNG_READ_CORRUPT;
    image.colours = plte.n_entries;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        image.palette[3 * i] = plte.entries[i].red;
        image.palette[3 * i + 1] = plte.entries[i].green;
        image.palette[3 * i + 2] = plte.entries[i].blue;
    }
    image.index.resize(size_t(ihdr.width) * ihdr.height);
    const size_t row_bytes = rows.size() / ihdr.height;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const unsigned char* row = rows.data() + y * row_bytes;
        unsigned char* out = image.index.data() + size_t(y) * ihdr.width;
        for (uint32_t x = 0; x < ihdr.width; ++x) {
            const unsigned value = sample_at(row, x, ihdr.bit_depth);
            if (value >= image.colours)
                return PNG_READ_INDEX_PAST_PALETTE;
            out[x] = static_cast<unsigned char>(value);
        }
    }
    spng_trns trns{};
    error = spng_get_trns(ctx, &trns);
    if (error == SPNG_ECHUNKAVAIL)
        return PNG_READ_OK;
    if (error != 0)
        return map_spng_error(error);
    int result = PNG_READ_OK;
    for (uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) {
        image.alpha[i] = trns.type3_alpha[i];
        if (trns.type3_alpha[i] != 0 && trns.type3_alpha[i] != 255)
            result = PNG_READ_PARTIAL_ALPHA;
    }
    return result;
}

int mask_kind(const spng_ihdr& ihdr)
{
    return ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE ? PNG_READ_OK : PNG_READ_NOT_GREY;
}

int fill_mask(MaskImage& mask, spng_ctx*, const spng_ihdr& ihdr, const std::vector<unsigned char>& rows)
{
    const unsigned white = (1u << ihdr.bit_depth) - 1;
    mask.transparent.resize(size_t(ihdr.width) * ihdr.height);
    const size_t row_bytes = rows.size() / ihdr.height;
    int result = PNG_READ_OK;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const unsigned char* row = rows.data() + y * row_bytes;
        unsigned char* out = mask.transparent.data() + size_t(y) * ihdr.width;
        for (uint32_t x = 0; x < ihdr.width; ++x) {
            const unsigned value = sample_at(row, x, ihdr.bit_depth);
            if (value != 0 && value != white)
                result = PNG_READ_MASK_GREY_LEVEL;
            out[x] = 2 * value >= white ? 1 : 0;
        }
    }
    return result;
}

}  // namespace

int read_indexed_png(IndexedImage& image, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    return read_as(image, data, size, limits, indexed_kind, fill_indexed);
}

int read_mask_png(MaskImage& mask, const unsigned char* data, size_t size, const ReadLimits& limits)
{
    return read_as(mask, data, size, limits, mask_kind, fill_mask);
}

const char* png_read_result_text(int result)
{
    switch (result) {
    case PNG_READ_OK:
        return "read";
    case PNG_READ_NOT_PNG:
        return "not a PNG file";
    case PNG_READ_TRUNCATED:
        return "the file is cut short";
    case PNG_READ_CORRUPT:
        return "damaged PNG data";
    case PNG_READ_TOO_LARGE:
        return "the picture is larger than allowed";
    case PNG_READ_CHUNK_TOO_LARGE:
        return "a text or profile chunk too large for the file";
    case PNG_READ_TRUE_COLOUR:
        return "true colour, not palette indices";
    case PNG_READ_GREY:
        return "grey levels, not palette indices";
    case PNG_READ_NOT_GREY:
        return "not a grey picture without alpha, as a mask must be";
    case PNG_READ_INDEX_PAST_PALETTE:
        return "a pixel's index lies past the end of the palette";
    case PNG_READ_PARTIAL_ALPHA:
        return "a palette entry is partly transparent";
    case PNG_READ_MASK_GREY_LEVEL:
        return "a mask pixel is neither black nor white";
    case PNG_READ_NO_MEMORY:
        return "out of memory";
    default:
        return "unknown result";
    }
}

}  // namespace pixfmt
