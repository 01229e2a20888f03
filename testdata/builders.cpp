/*
 * Builds pictures, encoded pixel data and complete files as byte vectors for tests, and moves such
 * vectors to and from disk. The two encoders append through functions that report a result code,
 * which one helper turns into an exception. The run-length builder collects control bytes in one
 * vector and returns itself, so calls chain in stream order.
 */
#include "testdata/builders.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pixfmt {

// The first row sets the width that the others must match; an empty list gives a 0 x 0 picture.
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
            // Leaving the pixel unset is what makes it transparent, so index 0 stays usable as a
            // colour.
            if (c == '.')
                continue;
            // Digits give 0 to 9 and letters go on from 10: 'c' is 2 + 10 = 12 and 'z' is 35.
            const int value = (c >= '0' && c <= '9') ? c - '0' : c - 'a' + 10;
            picture.set(x, y, static_cast<unsigned char>(value));
        }
        ++y;
    }
    return picture;
}

namespace {

// Returns only on Ok. A result not named here is reported as a failed allocation.
void throw_unless_encoded(EncodeResult result)
{
    switch (result) {
    case EncodeResult::Ok:
        return;
    case EncodeResult::BadPicture:
        throw std::invalid_argument("the picture's arrays are not width x height long");
    case EncodeResult::TooLarge:
        throw std::invalid_argument("the picture is larger than a TAB entry holds");
    case EncodeResult::BadIndex:
        throw std::invalid_argument("4bpp indices are 0 to 15");
    default:
        throw std::bad_alloc();
    }
}

}  // namespace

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
    // The count becomes the control byte itself. 0 already ends a row and 128 upwards are skips,
    // which leaves 1 to 127.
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
    // Stored as a negative byte: skipping 1 column gives 255 and 128 columns give 128, so a skip
    // never collides with a run count.
    bytes_.push_back(static_cast<unsigned char>(256 - columns));
    return *this;
}

Rle8& Rle8::end_row()
{
    bytes_.push_back(0);
    return *this;
}

// Appends without any check, so a test can form streams that the other methods refuse.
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

Bytes encode_4bpp(const Picture& picture, bool transparent_noise)
{
    Bytes out;
    throw_unless_encoded(append_4bpp(picture, transparent_noise, &out));
    return out;
}

Bytes jty_tab_file(const std::vector<IndexEntry>& entries, unsigned char filler)
{
    Bytes out;
    unsigned char n = 0;
    for (const IndexEntry& entry : entries) {
        put_tab_entry(out, entry);
        // Fills each entry up to 16 bytes with values that vary: with filler 0x40, byte 6 of entry
        // 1 is 0x47. The entry number and the sum wrap at 256.
        for (int i = 6; i < 16; ++i)
            out.push_back(static_cast<unsigned char>(filler + n + i));
        ++n;
    }
    return out;
}

// Entry 70 is red 6, green 17, blue 57. Red and blue add up to 63, an odd number, so they can't be
// equal and swapped channels show up.
Bytes sample_palette()
{
    Bytes out(768);
    for (int i = 0; i < 256; ++i) {
        out[3 * i + 0] = static_cast<unsigned char>(i % 64);        // red
        out[3 * i + 1] = static_cast<unsigned char>((i / 4) % 64);  // green
        out[3 * i + 2] = static_cast<unsigned char>(63 - i % 64);   // blue
    }
    return out;
}

// Shifting fixes the byte order whatever the machine: 0x01020304 becomes 04 03 02 01.
Bytes le32(uint32_t v)
{
    return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
                 static_cast<unsigned char>(v >> 24)};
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
    // Rounds the row up to a multiple of 4: width 5 takes 8 bytes, width 8 stays 8.
    const uint32_t stride = (width + 3) / 4 * 4;
    // File header, information header, then 4 bytes per colour: 40 and 256 give 14 + 40 + 1024 =
    // 1078.
    const uint32_t pixels_at = 14 + header_size + 4 * colours;
    const int32_t stored_height = top_down ? -int32_t(height) : int32_t(height);
    Bytes out = concat({Bytes{'B', 'M'}, le32(pixels_at + stride * height), le32(0), le32(pixels_at), le32(header_size),
                        le32(width), le32(uint32_t(stored_height)), le16(1), le16(8), le32(0), le32(stride * height),
                        le32(2835), le32(2835), le32(colours), le32(colours)});
    // The fields above fill 54 bytes. A 108 or 124 byte header is extended with zeros here, before
    // the colour table, so that pixels_at holds.
    out.resize(14 + header_size, 0);
    // BMP colour entries are blue, green, red and a zero byte, the reverse of the palette's order.
    for (uint32_t i = 0; i < colours; ++i)
        out.insert(out.end(), {palette_rgb[3 * i + 2], palette_rgb[3 * i + 1], palette_rgb[3 * i], 0});
    for (uint32_t r = 0; r < height; ++r) {
        // A bottom-up file starts with the picture's last row: at height 3 the rows go 2, 1, 0.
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
    // Closing comes first in the test so that the file is closed even after a short write. Its
    // result counts because buffered bytes may reach the disk only then.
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
