// The files of a pair as `pixdump pack` writes them: the pixel file (a DAT
// or JTY file, whatever its pictures' encoding) and the TAB index of 6-byte
// entries, the inverse of the readers in datfile.cpp and pair_index.h. The
// encoders stand beside their decoders (encode8.h here,
// tools/pixdump4/encode4.h), the JTY index writer beside the JTY module
// (tools/pixdumpj/jty_write.h), the INF writer beside the level sprite module
// (tools/actordump/inf_write.h). The builders of test data (damaged
// pictures, sample palettes, BMP files as editors save them) are in
// testdata/builders.h, which no product links.
#ifndef PICPAIR8_PAIR_WRITE_H
#define PICPAIR8_PAIR_WRITE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/encoded_picture.h"

namespace pixfmt {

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
    uint32_t length() const { return uint32_t(bytes_.size()); }  // bytes so far

private:
    Bytes bytes_;
};

struct IndexEntry {
    uint32_t offset = 0;
    uint32_t width = 0;                    // stored as one byte
    uint32_t height = 0;                   // stored as one byte
    std::array<unsigned char, 10> rest{};  // a JTY entry's bytes 6 to 15, which readers ignore
};

// A TAB index of 6-byte entries after a leading entry that readers ignore.
Bytes tab_file(const std::vector<IndexEntry>& entries, const Bytes& leading_entry = Bytes(6, 0));
void put_tab_entry(Bytes& out, const IndexEntry& entry);

}  // namespace pixfmt

#endif
