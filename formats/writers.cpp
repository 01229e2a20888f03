#include "formats/writers.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pixfmt {

Picture picture_from_rows(std::initializer_list<const char*> rows)
{
    const uint32_t height = uint32_t(rows.size());
    const uint32_t width = height == 0 ? 0 : uint32_t(strlen(*rows.begin()));
    Picture picture(width, height);
    uint32_t y = 0;
    for (const char* row : rows) {
        if (strlen(row) != width)
            throw std::invalid_argument("rows of different lengths");
        for (uint32_t x = 0; x < width; ++x) {
            const char c = row[x];
            if (c == '.')
                continue;
            const int value = (c >= '0' && c <= '9') ? c - '0' : c - 'a' + 10;
            picture.set(x, y, static_cast<unsigned char>(value));
        }
        ++y;
    }
    return picture;
}

namespace {

// A TAB entry holds the width and the height in one byte each.
constexpr uint32_t kMaxSide = 255;

bool whole_picture(const Picture& picture)
{
    const size_t pixels = size_t(picture.width) * picture.height;
    return picture.index.size() == pixels && picture.opaque.size() == pixels;
}

// Runs `encode` into *out, which it may grow; on failure *out is cut back.
template <class Encode>
int append_encoded(Bytes* out, Encode encode)
{
    const size_t before = out->size();
    int result = ENCODE_OK;
    try {
        result = encode();
    } catch (const std::bad_alloc&) {
        result = ENCODE_NO_MEMORY;
    } catch (const std::length_error&) {
        result = ENCODE_NO_MEMORY;
    }
    if (result != ENCODE_OK)
        out->resize(before);
    return result;
}

// Room for `extra` more bytes, growing geometrically, so that appending
// picture after picture to one buffer stays linear.
void reserve_more(Bytes* out, size_t extra)
{
    const size_t needed = out->size() + extra;
    if (needed > out->capacity())
        out->reserve(needed > 2 * out->capacity() ? needed : 2 * out->capacity());
}

void throw_unless_encoded(int result)
{
    switch (result) {
    case ENCODE_OK:
        return;
    case ENCODE_BAD_PICTURE:
        throw std::invalid_argument("the picture's arrays are not width x height long");
    case ENCODE_TOO_LARGE:
        throw std::invalid_argument("the picture is larger than a TAB entry holds");
    case ENCODE_BAD_INDEX:
        throw std::invalid_argument("4bpp indices are 0 to 15");
    default:
        throw std::bad_alloc();
    }
}

}  // namespace

int append_8bpp(const Picture& picture, Bytes* out)
{
    if (!whole_picture(picture))
        return ENCODE_BAD_PICTURE;
    if (picture.width > kMaxSide || picture.height > kMaxSide)
        return ENCODE_TOO_LARGE;
    return append_encoded(out, [&] {
        // At most 2 bytes per pixel and one per row end, so one reservation does.
        reserve_more(out, 2 * picture.index.size() + picture.height);
        for (uint32_t y = 0; y < picture.height; ++y) {
            const size_t row = size_t(y) * picture.width;
            uint32_t x = 0;
            while (x < picture.width) {
                uint32_t end = x;
                const bool opaque = picture.opaque[row + x] != 0;
                while (end < picture.width && (picture.opaque[row + end] != 0) == opaque)
                    ++end;
                if (!opaque) {
                    if (end == picture.width)
                        break;  // the end of row leaves the rest transparent
                    for (uint32_t left = end - x; left > 0;) {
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
            out->push_back(0);
        }
        return int(ENCODE_OK);
    });
}

Bytes encode_8bpp(const Picture& picture)
{
    Bytes out;
    throw_unless_encoded(append_8bpp(picture, &out));
    return out;
}

Rle8& Rle8::pixels(std::initializer_list<unsigned char> indices)
{
    return pixels(Bytes(indices));
}

Rle8& Rle8::pixels(const Bytes& indices)
{
    if (indices.empty() || indices.size() > 127)
        throw std::invalid_argument("a run holds 1 to 127 pixels");
    bytes_.push_back(static_cast<unsigned char>(indices.size()));
    bytes_.insert(bytes_.end(), indices.begin(), indices.end());
    return *this;
}

Rle8& Rle8::skip(unsigned columns)
{
    if (columns < 1 || columns > 128)
        throw std::invalid_argument("a skip covers 1 to 128 columns");
    bytes_.push_back(static_cast<unsigned char>(256 - columns));
    return *this;
}

Rle8& Rle8::end_row()
{
    bytes_.push_back(0);
    return *this;
}

Rle8& Rle8::raw(std::initializer_list<unsigned char> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes chunk_4bpp(unsigned char mask, unsigned char plane0, unsigned char plane1, unsigned char plane2,
                 unsigned char plane3)
{
    return Bytes{mask, plane0, plane1, plane2, plane3};
}

int append_4bpp(const Picture& picture, bool transparent_noise, Bytes* out)
{
    if (!whole_picture(picture))
        return ENCODE_BAD_PICTURE;
    const uint32_t chunks = (picture.width + 7) / 8;
    if (chunks * 8 > kMaxSide + 1 || picture.height > kMaxSide)
        return ENCODE_TOO_LARGE;
    for (size_t i = 0; i < picture.index.size(); ++i)
        if (picture.opaque[i] && picture.index[i] > 15)
            return ENCODE_BAD_INDEX;
    return append_encoded(out, [&] {
        reserve_more(out, size_t(5) * chunks * picture.height);
        const unsigned noise = transparent_noise ? 0xF : 0;
        for (uint32_t y = 0; y < picture.height; ++y) {
            const unsigned char* index = picture.index.data() + size_t(y) * picture.width;
            const unsigned char* opaque = picture.opaque.data() + size_t(y) * picture.width;
            for (uint32_t x = 0; x < chunks * 8; x += 8) {
                // Columns past the width are padding: transparent.
                unsigned mask = 0xFF, plane0 = 0, plane1 = 0, plane2 = 0, plane3 = 0;
                const uint32_t n = picture.width - x < 8 ? picture.width - x : 8;
                for (uint32_t k = 0; k < n; ++k) {
                    const unsigned bit = 0x80u >> k;
                    const bool drawn = opaque[x + k] != 0;
                    const unsigned value = drawn ? index[x + k] : noise;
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
        return int(ENCODE_OK);
    });
}

Bytes encode_4bpp(const Picture& picture, bool transparent_noise)
{
    Bytes out;
    throw_unless_encoded(append_4bpp(picture, transparent_noise, &out));
    return out;
}

PixelFile::PixelFile(uint16_t word) : bytes_(le16(word)) {}

uint32_t PixelFile::append(const Bytes& encoded)
{
    uint32_t offset = 0;
    const int result = append_checked(encoded.data(), encoded.size(), UINT32_MAX, &offset);
    if (result == ENCODE_TOO_LARGE)
        throw std::length_error("a pixel file of more than 4 GiB");
    if (result != ENCODE_OK)
        throw std::bad_alloc();
    return offset;
}

int PixelFile::append_checked(const unsigned char* data, size_t size, uint64_t limit, uint32_t* offset)
{
    if (limit > UINT32_MAX)
        limit = UINT32_MAX;
    if (uint64_t{bytes_.size()} > limit || uint64_t{size} > limit - bytes_.size())
        return ENCODE_TOO_LARGE;
    *offset = uint32_t(bytes_.size());
    try {
        bytes_.insert(bytes_.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return ENCODE_NO_MEMORY;
    } catch (const std::length_error&) {
        return ENCODE_NO_MEMORY;
    }
    return ENCODE_OK;
}

void PixelFile::append_raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void put_tab_entry(Bytes& out, const IndexEntry& entry)
{
    const Bytes offset = le32(entry.offset);
    out.insert(out.end(), offset.begin(), offset.end());
    out.push_back(static_cast<unsigned char>(entry.width));
    out.push_back(static_cast<unsigned char>(entry.height));
}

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
        out.resize(out.size() + 10, 0);
    }
    return out;
}

Bytes jty_tab_file(const std::vector<IndexEntry>& entries, unsigned char filler)
{
    Bytes out;
    unsigned char n = 0;
    for (const IndexEntry& entry : entries) {
        put_tab_entry(out, entry);
        for (int i = 6; i < 16; ++i)
            out.push_back(static_cast<unsigned char>(filler + n + i));
        ++n;
    }
    return out;
}

Bytes inf_file(const std::vector<uint32_t>& group_starts)
{
    Bytes out;
    for (uint32_t start : group_starts) {
        const Bytes v = le32(start);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

Bytes sample_palette()
{
    Bytes out(768);
    for (int i = 0; i < 256; ++i) {
        out[3 * i + 0] = static_cast<unsigned char>(i % 64);         // red
        out[3 * i + 1] = static_cast<unsigned char>((i / 4) % 64);   // green
        out[3 * i + 2] = static_cast<unsigned char>(63 - i % 64);    // blue
    }
    return out;
}

Bytes le32(uint32_t v)
{
    return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                 static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

Bytes le16(uint16_t v)
{
    return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes bmp8_file(uint32_t width, uint32_t height, const Bytes& index, const Bytes& palette_rgb, uint32_t colours,
                bool top_down, uint32_t header_size)
{
    const uint32_t stride = (width + 3) / 4 * 4;
    const uint32_t pixels_at = 14 + header_size + 4 * colours;
    const int32_t stored_height = top_down ? -int32_t(height) : int32_t(height);
    Bytes out = concat({Bytes{'B', 'M'}, le32(pixels_at + stride * height), le32(0), le32(pixels_at),
                        le32(header_size), le32(width), le32(uint32_t(stored_height)), le16(1), le16(8), le32(0),
                        le32(stride * height), le32(2835), le32(2835), le32(colours), le32(colours)});
    out.resize(14 + header_size, 0);
    for (uint32_t i = 0; i < colours; ++i)
        out.insert(out.end(), {palette_rgb[3 * i + 2], palette_rgb[3 * i + 1], palette_rgb[3 * i], 0});
    for (uint32_t r = 0; r < height; ++r) {
        const uint32_t y = top_down ? r : height - 1 - r;
        out.insert(out.end(), index.begin() + long(size_t(y) * width), index.begin() + long(size_t(y + 1) * width));
        out.resize(out.size() + (stride - width), 0);
    }
    return out;
}

void write_file(const std::string& path, const Bytes& bytes)
{
    FILE* fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        throw std::runtime_error("cannot create " + path);
    const size_t put = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), fp);
    if (fclose(fp) != 0 || put != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

Bytes read_file(const std::string& path)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        throw std::runtime_error("cannot open " + path);
    Bytes out;
    unsigned char block[65536];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof block, fp)) > 0)
        out.insert(out.end(), block, block + got);
    fclose(fp);
    return out;
}

}  // namespace pixfmt
