/*
 * Encodes pictures as 8bpp runs or 4bpp planes and lays out the pixel file and index tables that
 * go with them. Both encoders check the whole picture before touching the buffer, then append
 * through one wrapper that cuts the buffer back on failure. PixelFile keeps its 16-bit word in
 * front of the appended pictures and reports the offset where each checked append starts; the
 * index writers store such offsets with the sizes. Multi-byte values go out low byte first,
 * whatever the machine's own order.
 */
#include "formats/writers.h"

#include <new>
#include <stdexcept>

namespace pixfmt {

namespace {

// A TAB entry holds the width and the height in one byte each.
constexpr uint32_t kMaxSide = 255;

// The encoders index both arrays by width and height with no further bounds checks, so they call
// this first. Widening to size_t before multiplying avoids a 32-bit wrap.
bool whole_picture(const Picture& picture)
{
    const size_t pixels = size_t(picture.width) * picture.height;
    return picture.index.size() == pixels && picture.opaque.size() == pixels;
}

// Runs `encode` into *out, which it may grow; on failure *out is cut back.
template <class Encode>
EncodeResult append_encoded(Bytes* out, Encode encode)
{
    // The encoders only append, so the old length is all that must be remembered to undo a partial
    // picture. The buffer's capacity may stay grown.
    const size_t before = out->size();
    EncodeResult result = EncodeResult::Ok;
    try {
        result = encode();
    } catch (const std::bad_alloc&) {
        result = EncodeResult::NoMemory;
    } catch (const std::length_error&) {
        result = EncodeResult::NoMemory;
    }
    if (result != EncodeResult::Ok)
        out->resize(before);
    return result;
}

void put_le32(Bytes& out, uint32_t v)
{
    out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                           static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)});
}

// Room for `extra` more bytes, growing geometrically, so that appending
// picture after picture to one buffer stays linear.
void reserve_more(Bytes* out, size_t extra)
{
    const size_t needed = out->size() + extra;
    // With a capacity of 100, needing 101 reserves 200, while needing 500 reserves 500.
    if (needed > out->capacity())
        out->reserve(needed > 2 * out->capacity() ? needed : 2 * out->capacity());
}

}  // namespace

EncodeResult append_8bpp(const Picture& picture, Bytes* out)
{
    if (!whole_picture(picture))
        return EncodeResult::BadPicture;
    if (picture.width > kMaxSide || picture.height > kMaxSide)
        return EncodeResult::TooLarge;
    return append_encoded(out, [&] {
        // At most 2 bytes per pixel and one per row end, so one reservation does.
        reserve_more(out, 2 * picture.index.size() + picture.height);
        for (uint32_t y = 0; y < picture.height; ++y) {
            const size_t row = size_t(y) * picture.width;
            uint32_t x = 0;
            // Each pass takes one span of equal opacity, x up to end. A row of two transparent
            // pixels, two drawn ones (7, 9) and a transparent one becomes 254, 2, 7, 9, 0.
            while (x < picture.width) {
                uint32_t end = x;
                const bool opaque = picture.opaque[row + x] != 0;
                while (end < picture.width && (picture.opaque[row + end] != 0) == opaque)
                    ++end;
                if (!opaque) {
                    if (end == picture.width)
                        break;  // the end of row leaves the rest transparent
                    for (uint32_t left = end - x; left > 0;) {
                        // A skip of n is stored as 256 - n, so skips use 128 to 255, clear of the
                        // run counts 1 to 127 and the row end 0. A span of 200 becomes 128 and
                        // 184, that is 128 + 72 pixels.
                        const uint32_t n = left < 128 ? left : 128;
                        out->push_back(static_cast<unsigned char>(256 - n));
                        left -= n;
                    }
                } else {
                    for (uint32_t at = x; at < end;) {
                        const uint32_t n = end - at < 127 ? end - at : 127;
                        out->push_back(static_cast<unsigned char>(n));
                        out->insert(out->end(), picture.index.begin() + long(row + at),
                                    picture.index.begin() + long(row + at + n));
                        at += n;
                    }
                }
                x = end;
            }
            // A fully transparent row consists of this byte alone.
            out->push_back(0);
        }
        return EncodeResult::Ok;
    });
}

EncodeResult append_4bpp(const Picture& picture, bool transparent_noise, Bytes* out)
{
    if (!whole_picture(picture))
        return EncodeResult::BadPicture;
    const uint32_t chunks = (picture.width + 7) / 8;
    // The limit applies to the raised width: 250 gives 32 chunks, or 256 columns, and passes; 257
    // gives 264 and is refused.
    if (chunks * 8 > kMaxSide + 1 || picture.height > kMaxSide)
        return EncodeResult::TooLarge;
    // Four planes hold four bits, so an opaque 16 would come out as 0. Indices under transparent
    // pixels are not checked, as they are never written.
    for (size_t i = 0; i < picture.index.size(); ++i)
        if (picture.opaque[i] && picture.index[i] > 15)
            return EncodeResult::BadIndex;
    return append_encoded(out, [&] {
        reserve_more(out, size_t(5) * chunks * picture.height);
        const unsigned noise = transparent_noise ? 0xF : 0;
        for (uint32_t y = 0; y < picture.height; ++y) {
            const unsigned char* index = picture.index.data() + size_t(y) * picture.width;
            const unsigned char* opaque = picture.opaque.data() + size_t(y) * picture.width;
            for (uint32_t x = 0; x < chunks * 8; x += 8) {
                // Columns past the width are padding: transparent.
                unsigned mask = 0xFF, plane0 = 0, plane1 = 0, plane2 = 0, plane3 = 0;
                // At width 10 the second chunk has n = 2; its other six columns keep their mask
                // bits set and their plane bits 0, even with noise on.
                const uint32_t n = picture.width - x < 8 ? picture.width - x : 8;
                for (uint32_t k = 0; k < n; ++k) {
                    const unsigned bit = 0x80u >> k;
                    const bool drawn = opaque[x + k] != 0;
                    const unsigned value = drawn ? index[x + k] : noise;
                    // A set mask bit means transparent. A drawn leftmost pixel of index 5 clears
                    // 0x80 in the mask and sets it in planes 0 and 2.
                    mask &= drawn ? ~bit : 0xFFu;
                    plane0 |= (value & 1u) ? bit : 0;
                    plane1 |= (value & 2u) ? bit : 0;
                    plane2 |= (value & 4u) ? bit : 0;
                    plane3 |= (value & 8u) ? bit : 0;
                }
                const unsigned char chunk[5] = {static_cast<unsigned char>(mask), static_cast<unsigned char>(plane0),
                                                static_cast<unsigned char>(plane1), static_cast<unsigned char>(plane2),
                                                static_cast<unsigned char>(plane3)};
                out->insert(out->end(), chunk, chunk + 5);
            }
        }
        return EncodeResult::Ok;
    });
}

// The word takes two bytes, so the first picture appended starts at offset 2.
PixelFile::PixelFile(uint16_t word) : bytes_{static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)} {}

uint32_t PixelFile::append(const Bytes& encoded)
{
    uint32_t offset = 0;
    const EncodeResult result = append_checked(encoded.data(), encoded.size(), UINT32_MAX, &offset);
    if (result == EncodeResult::TooLarge)
        throw std::length_error("a pixel file of more than 4 GiB");
    if (result != EncodeResult::Ok)
        throw std::bad_alloc();
    return offset;
}

// `data` must not point into this file's own bytes, because vector::insert does not allow that.
// *offset is set before the insertion, so it counts only when the result is Ok.
EncodeResult PixelFile::append_checked(const unsigned char* data, size_t size, uint64_t limit, uint32_t* offset)
{
    // Offsets are 32-bit, so a larger limit is lowered to what they can express.
    if (limit > UINT32_MAX)
        limit = UINT32_MAX;
    // Testing the current size first keeps the subtraction from wrapping, and no sum can overflow.
    // With 90 bytes held and a limit of 100, 10 more fit and 11 do not.
    if (uint64_t{bytes_.size()} > limit || uint64_t{size} > limit - bytes_.size())
        return EncodeResult::TooLarge;
    *offset = uint32_t(bytes_.size());
    try {
        bytes_.insert(bytes_.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return EncodeResult::NoMemory;
    } catch (const std::length_error&) {
        return EncodeResult::NoMemory;
    }
    return EncodeResult::Ok;
}

void PixelFile::set_word(uint16_t word)
{
    // Needs the two word bytes to be present, so it must not be called after release(), which
    // leaves the array empty.
    bytes_[0] = static_cast<unsigned char>(word);
    bytes_[1] = static_cast<unsigned char>(word >> 8);
}

// Checks no limit and reports no offset, unlike append_checked; the caller must keep the size
// within 32 bits.
void PixelFile::append_raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void put_tab_entry(Bytes& out, const IndexEntry& entry)
{
    put_le32(out, entry.offset);
    // Only the low byte is kept, so a 4bpp width of 256 is stored as 0.
    out.push_back(static_cast<unsigned char>(entry.width));
    out.push_back(static_cast<unsigned char>(entry.height));
}

// With the default six-byte leading entry, entry n, counted from 0, starts at byte 6 + 6n.
Bytes tab_file(const std::vector<IndexEntry>& entries, const Bytes& leading_entry)
{
    Bytes out = leading_entry;
    out.reserve(out.size() + 6 * entries.size());
    for (const IndexEntry& entry : entries)
        put_tab_entry(out, entry);
    return out;
}

Bytes jty_tab_file(const std::vector<IndexEntry>& entries)
{
    Bytes out;
    out.reserve(16 * entries.size());
    for (const IndexEntry& entry : entries) {
        put_tab_entry(out, entry);
        // The ten bytes of `rest` bring the six-byte entry to 16, so entry n starts at byte 16n.
        out.insert(out.end(), entry.rest.begin(), entry.rest.end());
    }
    return out;
}

// No count is stored: group g's value is at byte 4(g - 1), and an empty list gives an empty file.
Bytes inf_file(const std::vector<uint32_t>& group_starts)
{
    Bytes out;
    for (uint32_t start : group_starts)
        put_le32(out, start);
    return out;
}

}  // namespace pixfmt
