/*
 * Turns a PngVariant into the bytes of a PNG file held in memory. The header, palette and tRNS go
 * to a libspng encoder first; then the samples, packed by pack_rows, are encoded and the output is
 * gathered by append_bytes. One error value runs through these steps: once it is set, the
 * remaining libspng calls are passed over and the result is empty.
 */
#include "testdata/png_variants.h"

#include <cstring>

#include "formats/spng_context.h"

namespace pixfmt {

namespace {

// An indexed pixel is one sample, the palette index, so type 3 shares the default with grey.
unsigned channels_of(int colour_type)
{
    switch (colour_type) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The samples packed as the PNG's rows are (no filter bytes): below 8 bits
// the leftmost in the top bits, 16 bits in the machine's byte order.
Bytes pack_rows(const PngVariant& v)
{
    // Bits round up to whole bytes, so every row starts on a byte: three 2-bit samples need (6 +
    // 7) / 8 = 1 byte.
    const size_t per_row = size_t(v.width) * channels_of(v.colour_type);
    const size_t row_bytes = (per_row * unsigned(v.bit_depth) + 7) / 8;
    Bytes rows(row_bytes * v.height, 0);
    for (uint32_t y = 0; y < v.height; ++y) {
        unsigned char* row = rows.data() + y * row_bytes;
        for (size_t i = 0; i < per_row; ++i) {
            const size_t at = y * per_row + i;
            // Missing samples become 0 and surplus ones are ignored, so the buffer keeps the size
            // the header implies.
            const uint16_t s = at < v.samples.size() ? v.samples[at] : 0;
            if (v.bit_depth == 16) {
                memcpy(row + 2 * i, &s, 2);
            } else if (v.bit_depth == 8) {
                row[i] = static_cast<unsigned char>(s);
            } else {
                const unsigned depth = unsigned(v.bit_depth);
                const unsigned per_byte = 8 / depth;
                // At depth 2, samples 1, 2, 3 get shifts 6, 4, 2 and make 0x40 | 0x20 | 0x0C =
                // 0x6C; the mask keeps an oversized sample out of its neighbours' bits.
                const unsigned shift = 8 - depth * unsigned(i % per_byte + 1);
                row[i / per_byte] |= static_cast<unsigned char>((s & ((1u << depth) - 1)) << shift);
            }
        }
    }
    return rows;
}

int append_bytes(spng_ctx*, void* user, void* src, size_t length)
{
    auto* out = static_cast<Bytes*>(user);
    const auto* bytes = static_cast<const unsigned char*>(src);
    // An exception must not unwind through libspng's C frames, so a failed insert becomes an error
    // code.
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (...) {
        return SPNG_IO_ERROR;
    }
    return 0;
}

}  // namespace

Bytes png_variant(const PngVariant& v)
{
    SpngContext ctx = new_spng_context(SPNG_CTX_ENCODER);
    Bytes png;
    if (!ctx)
        return png;
    spng_ihdr ihdr{};
    ihdr.width = v.width;
    ihdr.height = v.height;
    ihdr.bit_depth = static_cast<uint8_t>(v.bit_depth);
    ihdr.color_type = static_cast<uint8_t>(v.colour_type);
    ihdr.interlace_method = v.interlaced ? 1 : 0;
    int error = spng_set_ihdr(ctx.get(), &ihdr);
    if (error == 0 && !v.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = uint32_t(v.palette.size() / 3);
        for (uint32_t i = 0; i < plte.n_entries && i < 256; ++i)
            plte.entries[i] = {v.palette[3 * i], v.palette[3 * i + 1], v.palette[3 * i + 2], 255};
        error = spng_set_plte(ctx.get(), &plte);
    }
    if (error == 0 && !v.trns.empty()) {
        spng_trns trns{};
        trns.n_type3_entries = uint32_t(v.trns.size());
        memcpy(trns.type3_alpha, v.trns.data(), v.trns.size() < 256 ? v.trns.size() : 256);
        error = spng_set_trns(ctx.get(), &trns);
    }
    const Bytes rows = pack_rows(v);
    if (error == 0)
        error = spng_set_png_stream(ctx.get(), append_bytes, &png);
    if (error == 0)
        error = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    // The callback may already have stored part of a file, which must not pass for a whole one.
    if (error != 0)
        png.clear();
    return png;
}

PngVariant indexed_variant(const Picture& picture, int bit_depth, unsigned colours)
{
    PngVariant v;
    v.width = picture.width;
    v.height = picture.height;
    v.colour_type = 3;
    v.bit_depth = bit_depth;
    v.samples.assign(picture.index.begin(), picture.index.end());
    const Bytes pal = sample_palette();
    // sample_palette() has 256 entries, so `colours` may be 256 at most; the brightest component,
    // 63, becomes 252.
    for (unsigned i = 0; i < colours * 3; ++i)
        v.palette.push_back(static_cast<unsigned char>(pal[i] * 4));
    return v;
}

}  // namespace pixfmt
