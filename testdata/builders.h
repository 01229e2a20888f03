// Builders of test data, for the tests, the fuzz targets, the benchmarks and
// the sample generator; no product links them (the build checks it). They
// throw on what they cannot build: std::invalid_argument on a picture the
// format cannot hold, std::runtime_error on a file they cannot write or
// read. The encoders without exceptions, which `pixdump pack` uses, stand
// beside their decoders (picpair8/encode8.h, tools/pixdump4/encode4.h).
#ifndef TESTDATA_BUILDERS_H
#define TESTDATA_BUILDERS_H

#include <initializer_list>
#include <string>

#include "picpair8/encode8.h"
#include "picpair8/pair_write.h"
#include "tools/actordump/inf_write.h"
#include "tools/pixdump4/encode4.h"
#include "tools/pixdumpj/jty_write.h"

namespace pixfmt {

// Builds a picture from rows of text, one character a pixel: '.' transparent,
// '0'-'9' and 'a'-'z' palette indices 0-35.
Picture picture_from_rows(std::initializer_list<const char*> rows);

// append_8bpp and append_4bpp (picpair8/encode8.h, tools/pixdump4/encode4.h)
// into a new value.
Bytes encode_8bpp(const Picture& picture);
Bytes encode_4bpp(const Picture& picture, bool transparent_noise = false);

// 8bpp control bytes written one by one, for pictures damaged on purpose.
class Rle8 {
public:
    Rle8& pixels(std::initializer_list<unsigned char> indices);
    Rle8& pixels(const Bytes& indices);
    Rle8& skip(unsigned columns);  // one control byte: 1 to 128 columns
    Rle8& end_row();
    Rle8& raw(std::initializer_list<unsigned char> bytes);
    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
};

// One 4bpp chunk of 8 pixels: the mask, then planes 0 to 3.
Bytes chunk_4bpp(unsigned char mask, unsigned char plane0, unsigned char plane1, unsigned char plane2,
                 unsigned char plane3);

// A JTY TAB index whose bytes 6 to 15 of each entry, which readers ignore,
// are `filler` + the entry number + the byte's place.
Bytes jty_tab_file(const std::vector<IndexEntry>& entries, unsigned char filler);

// A PAL file of 256 entries, red, green, blue, each component 6-bit: a
// gradient in which red and blue differ at every entry.
Bytes sample_palette();

// An 8-bit BMP file as editors save one, for the BMP reader's tests: the
// information header `header_size` bytes long (40, 108 or 124; the fields
// past the first 40 zero), `colours` colour table entries (1 to 256) taken
// from `palette_rgb` (8-bit red, green, blue), rows padded to 4 bytes,
// stored top-down under a negative height when `top_down` is set.
// `index` holds width x height indices, top row first.
Bytes bmp8_file(uint32_t width, uint32_t height, const Bytes& index, const Bytes& palette_rgb, uint32_t colours,
                bool top_down, uint32_t header_size = 40);

Bytes le32(uint32_t v);
Bytes le16(uint16_t v);
Bytes concat(std::initializer_list<Bytes> parts);

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

}  // namespace pixfmt

#endif
