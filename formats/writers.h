// Writers of the formats the tools read, as `pixdump pack` builds a pair:
// the encoders, the pixel file and the index writers. Each encoder is the
// exact inverse of the tool's decoder. The builders of test data (damaged
// pictures, sample palettes, BMP files as editors save them) are in
// testdata/builders.h, which no product links.
#ifndef FORMATS_WRITERS_H
#define FORMATS_WRITERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixfmt {

using Bytes = std::vector<unsigned char>;

// A picture as the decoders produce it: top row first, one palette index and
// one opacity flag per pixel.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> index;   // palette index; 0 under transparent pixels
    std::vector<unsigned char> opaque;  // 1 drawn, 0 transparent

    Picture() = default;
    Picture(uint32_t w, uint32_t h) : width(w), height(h), index(size_t(w) * h, 0), opaque(size_t(w) * h, 0) {}
    void set(uint32_t x, uint32_t y, unsigned char colour)
    {
        index[size_t(y) * width + x] = colour;
        opaque[size_t(y) * width + x] = 1;
    }
};

// Results of the encoders; on any but Ok `out` is left as it was.
enum class EncodeResult {
    Ok,
    BadPicture,  // its index or opaque array is not width x height long
    TooLarge,    // wider or taller than a TAB entry's byte holds: over 255 (4bpp: over 256 once the width is
                 // raised to a multiple of 8)
    BadIndex,    // 4bpp: an opaque pixel's index above 15
    NoMemory,
};

// The 8bpp run-length encoding: skips for inner transparent spans (at most 128
// a byte), runs of at most 127 pixels, 0x00 after every row; trailing
// transparent pixels of a row are left to the end of row. No run reaches
// past the row's last pixel, so the decoder never meets the right edge.
// Appends to *out.
EncodeResult append_8bpp(const Picture& picture, Bytes* out);

// The 4bpp planar encoding: 5-byte chunks of 8 pixels (mask, planes 0-3),
// most significant bit leftmost, opaque indices 0-15. A width that is no
// multiple of 8 is raised to the next one with transparent pixels, as the
// decoder raises the TAB's width. `transparent_noise` sets plane bits under
// transparent pixels, which the decoder must ignore. Appends to *out.
EncodeResult append_4bpp(const Picture& picture, bool transparent_noise, Bytes* out);

// A DAT or JTY file: the 16-bit word W (W - 1 pictures declared, 0 for 4bpp
// content), then pictures appended where the caller asks.
class PixelFile {
public:
    explicit PixelFile(uint16_t word);
    // Returns the picture's offset; throws std::length_error when the file
    // would pass 4 GiB, beyond what a TAB's 32-bit offsets reach.
    uint32_t append(const Bytes& encoded);
    // Appends `size` bytes unless the file would pass `limit` bytes;
    // *offset receives where they start. Ok, TooLarge (nothing appended) or
    // NoMemory.
    EncodeResult append_checked(const unsigned char* data, size_t size, uint64_t limit, uint32_t* offset);
    void append_raw(const Bytes& bytes);
    // The word at the file's start, in place of the one it was made with.
    void set_word(uint16_t word);
    // Its bytes, word included, given back: a file written from elsewhere.
    void release() { Bytes().swap(bytes_); }
    const Bytes& bytes() const { return bytes_; }
    uint32_t size() const { return uint32_t(bytes_.size()); }

private:
    Bytes bytes_;
};

struct IndexEntry {
    uint32_t offset = 0;
    uint32_t width = 0;   // stored as one byte
    uint32_t height = 0;  // stored as one byte
    std::array<unsigned char, 10> rest{};  // a JTY entry's bytes 6 to 15, which readers ignore
};

// A TAB index of 6-byte entries after a leading entry that readers ignore.
Bytes tab_file(const std::vector<IndexEntry>& entries, const Bytes& leading_entry = Bytes(6, 0));
void put_tab_entry(Bytes& out, const IndexEntry& entry);

// A JTY TAB index: 16-byte entries, no leading entry; bytes 6 to 15 of each
// entry, which readers ignore, are its `rest`.
Bytes jty_tab_file(const std::vector<IndexEntry>& entries);

// An INF group table: the first picture of groups 1, 2, ... as 32-bit values.
Bytes inf_file(const std::vector<uint32_t>& group_starts);

}  // namespace pixfmt

#endif
