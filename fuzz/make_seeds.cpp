// Writes a seed corpus for every fuzz target, built with the format writers,
// into <folder>/<target>/.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/bmp.h"
#ifdef PIXDUMP_HAVE_PNG
#include "testdata/png_variants.h"
#include "formats/png_write.h"
#endif
#include "rnc/codec.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

using pixfmt::Bytes;

// The counter gives each folder its own run seed0, seed1 and so on, in the order of the calls to
// add. A copy would count on by itself and reuse names, so picture_seeds takes its Seeds by
// reference.
struct Seeds {
    std::string dir;
    int n = 0;
    void add(const Bytes& bytes) { pixfmt::write_file(dir + "/seed" + std::to_string(n++), bytes); }
};

// mkdir makes one level only, so main creates the root before the first call here.
Seeds folder(const std::string& root, const std::string& target)
{
    // The result is not looked at: a folder left from an earlier run makes mkdir fail, and the
    // seeds then go into that folder.
    mkdir((root + "/" + target).c_str(), 0755);
    return Seeds{root + "/" + target};
}

// Two files in one input: a 16-bit length, the first file, then the second.
Bytes two_files(const Bytes& first, const Bytes& second)
{
    // The length goes low byte first, as split_two_files reads it. It has to fit 16 bits and stay
    // within the target's max_first, or the split falls at another byte: with a limit of 511, a
    // first file of 36 bytes comes back whole, while one of 512 would come back empty.
    return pixfmt::concat({pixfmt::le16(static_cast<uint16_t>(first.size())), first, second});
}

// The entries stay beside the finished TAB so that a caller can write another kind of index over
// the same pixel data, as the jtytab and memory_readers seeds do.
struct Pair8 {
    Bytes tab, dat;
    std::vector<pixfmt::IndexEntry> entries;
};

Pair8 pair8(uint32_t seed, int pictures)
{
    pixfmt::PixelFile dat(static_cast<uint16_t>(pictures + 1));
    Pair8 p;
    for (int i = 0; i < pictures; ++i) {
        // The product is taken before the remainder, so widths run from 3 to 42 and heights from 2
        // to 31. Picture 6, for example, is 3 + 42 % 40 = 5 wide and 2 + 30 % 30 = 2 high.
        const pixfmt::Picture picture = pixfmt::make_sprite(3 + i * 7 % 40, 2 + i * 5 % 30, seed + i);
        p.entries.push_back({dat.append(pixfmt::encode_8bpp(picture)), picture.width, picture.height});
    }
    // Taken after the last append, so that the data holds each picture the entries point to.
    p.dat = dat.bytes();
    p.tab = pixfmt::tab_file(p.entries);
    return p;
}

#ifdef PIXDUMP_HAVE_PNG
// Picture files as our writers make them and as editors save them: indexed
// PNG at every bit depth, interlaced or not, with and without tRNS, masks,
// grey and true-colour PNG, and 8-bit BMP files of each layout.
void picture_seeds(Seeds& seeds)
{
    pixfmt::Rgb256 palette{};
    const Bytes pal6 = pixfmt::sample_palette();
    // Scales 6-bit colour levels to bytes: 63 becomes 252. A level of 64 or more would wrap in the
    // cast.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<unsigned char>(pal6[i] * 4);
    // One vector takes the picture and then its mask, so each is added as a seed before the next
    // call writes to it.
    std::vector<unsigned char> png;
    for (uint32_t s = 0; s < 4; ++s) {
        // The sizes are 1x1, 10x7, 19x13 and 28x19.
        const pixfmt::Picture picture = pixfmt::make_sprite(1 + 9 * s, 1 + 6 * s, 70 + s);
        const int compression = s % 2 == 0 ? pixfmt::PNG_STORED : pixfmt::PNG_RUNS;
        // The first three pictures name index 0, 1 and 2 as transparent; the last names none.
        pixfmt::write_indexed_png(png, picture.width, picture.height, picture.index.data(), palette,
                                  s == 3 ? pixfmt::kNoTransparentIndex : int(s), compression);
        seeds.add(png);
        Bytes alpha(picture.opaque.size());
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = picture.opaque[i] ? 0 : 255;
        pixfmt::write_mask_png(png, picture.width, picture.height, alpha.data(), compression);
        seeds.add(png);
        BMP_BUFFER bmp;
        build_bmp_idx(bmp, int32_t(picture.width), int32_t(picture.height), pal6.data(), picture.index.data(), 0,
                      1, 2, 4);
        seeds.add(Bytes(bmp.image.begin(), bmp.image.end()));
    }
    pixfmt::Picture small = pixfmt::make_sprite(7, 5, 90, 4);
    for (int depth : {1, 2, 4, 8}) {
        // One bit can hold only two indices, so depth 1 gets two colours and the deeper ones four.
        pixfmt::PngVariant v = pixfmt::indexed_variant(small, depth, depth == 1 ? 2 : 4);
        // Brings the samples inside the palette just chosen: at depth 1 an index of 3 becomes 1.
        for (uint16_t& index : v.samples)
            index = static_cast<uint16_t>(index % (depth == 1 ? 2 : 4));
        v.interlaced = depth % 2 == 0;
        // In an indexed PNG, tRNS lists alpha by palette index and leaves the unlisted indices
        // opaque. At depth 4, index 0 is opaque and index 1 half transparent; at the other depths
        // index 0 is fully transparent.
        v.trns = depth == 4 ? Bytes{255, 128} : Bytes{0};
        seeds.add(pixfmt::png_variant(v));
    }
    for (int colour_type : {0, 2, 4, 6}) {
        pixfmt::PngVariant v;
        v.width = 5;
        v.height = 3;
        v.colour_type = colour_type;
        v.bit_depth = colour_type == 0 ? 16 : 8;
        // Enough for the widest type: 5 x 3 pixels of four channels. Grey needs 15 samples, grey
        // with alpha 30 and RGB 45.
        v.samples.assign(60, 0xFFFF);
        seeds.add(pixfmt::png_variant(v));
    }
    // Round brackets matter here: 45 bytes of value 3, where braces would give a list of two
    // bytes.
    const Bytes index(size_t(9) * 5, 3);
    seeds.add(pixfmt::bmp8_file(9, 5, index, Bytes(palette.begin(), palette.end()), 16, false));
    seeds.add(pixfmt::bmp8_file(9, 5, index, Bytes(palette.begin(), palette.end()), 256, true, 124));
    // True colour as editors save it: 24 bits (BI_RGB), 32 bits with an
    // alpha mask (BI_BITFIELDS, a V5 header); and RLE8 rows with a run into
    // the row's padding, as ImageMagick writes them.
    for (const uint16_t bits : {uint16_t(24), uint16_t(32)}) {
        // Rows are padded to 4 bytes: three pixels take 9 bytes at 24 bits, padded to 12, and
        // exactly 12 at 32 bits.
        const uint32_t header = bits == 32 ? 124 : 40, stride = (3 * uint32_t(bits / 8) + 3) / 4 * 4;
        // These fields come to 54 bytes, the 14-byte file header and a 40-byte info header. The
        // pixel offset is 14 + header, so the 32-bit file still needs the rest of its longer
        // header before the pixels.
        Bytes bmp = pixfmt::concat({Bytes{'B', 'M'}, pixfmt::le32(14 + header + 2 * stride), pixfmt::le32(0),
                                    pixfmt::le32(14 + header), pixfmt::le32(header), pixfmt::le32(3), pixfmt::le32(2),
                                    pixfmt::le16(1), pixfmt::le16(bits), pixfmt::le32(bits == 32 ? 3 : 0),
                                    pixfmt::le32(2 * stride), Bytes(16, 0)});
        // The channel masks follow the first 40 header bytes in the order red, green, blue, alpha.
        if (bits == 32)
            bmp = pixfmt::concat({bmp, pixfmt::le32(0xFF0000), pixfmt::le32(0xFF00), pixfmt::le32(0xFF),
                                  pixfmt::le32(0xFF000000u)});
        // Fills the V5 header with zeros from byte 70 to 138; the 24-bit file is already at its 54
        // bytes and does not change.
        bmp.resize(14 + header, 0);
        for (uint32_t i = 0; i < 2 * stride; ++i)
            bmp.push_back(static_cast<unsigned char>(i * 37 + 5));
        seeds.add(bmp);
    }
    Bytes rle = pixfmt::bmp8_file(5, 2, Bytes(10, 0), Bytes(palette.begin(), palette.end()), 16, false);
    // Drops the two uncompressed rows, 5 pixels padded to 8 bytes each, to make room for the RLE
    // stream.
    rle.resize(rle.size() - 16);
    // Byte 30 is the low byte of the compression field, 16 bytes into the info header; 1 is
    // BI_RLE8.
    rle[30] = 1;
    // The first row is three 1s, two 2s, then three 9s in columns 5 to 7, beyond the width of 5,
    // and an end of line. The second is a literal run of 6, 7, 7 with its pad byte, a move of one
    // pixel right, and the end of the bitmap, so its last two pixels are never written.
    for (unsigned char b : {3, 1, 2, 2, 3, 9, 0, 0, 0, 3, 6, 7, 7, 0, 0, 2, 1, 0, 0, 1})
        rle.push_back(b);
    seeds.add(rle);
    // For pack's reader: a byte of flags (bit 0 a BMP file, 1 and 2 the
    // 4bpp rules, 3 no mask), then the picture and its mask as two files.
    const pixfmt::Picture sprite = pixfmt::make_sprite(12, 7, 80, 16);
    Bytes alpha(sprite.opaque.size());
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = sprite.opaque[i] ? 0 : 255;
    std::vector<unsigned char> mask;
    pixfmt::write_mask_png(mask, sprite.width, sprite.height, alpha.data());
    pixfmt::write_indexed_png(png, sprite.width, sprite.height, sprite.index.data(), palette, 0);
    const Bytes bmp = pixfmt::bmp8_file(sprite.width, sprite.height, sprite.index, Bytes(palette.begin(), palette.end()),
                                        256, false);
    // The flags are even, so that setting bit 0 below marks the BMP twin: 6 sets both 4bpp bits, 8
    // the no-mask bit, 14 all three. The mask's bytes are in the input even when bit 3 is set.
    for (unsigned char flags : {0, 6, 8, 14}) {
        seeds.add(pixfmt::concat({Bytes{flags}, two_files(Bytes(png.begin(), png.end()), Bytes(mask.begin(), mask.end()))}));
        seeds.add(pixfmt::concat({Bytes{static_cast<unsigned char>(flags | 1)}, two_files(bmp, Bytes(mask.begin(), mask.end()))}));
    }
}
#endif

}  // namespace

// An exception from any builder or write ends the run with its message and status 1; the seeds
// written before it stay on disk.
int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("Usage: make_seeds <folder>\n");
        return 1;
    }
    const std::string root = argv[1];
    try {
        mkdir(root.c_str(), 0755);
        Seeds d8 = folder(root, "decode8");
        for (uint32_t s = 0; s < 6; ++s) {
            const pixfmt::Picture picture = pixfmt::make_sprite(5 + 20 * s, 3 + 9 * s, s);
            const Bytes encoded = pixfmt::encode_8bpp(picture);
            // The 16-bit 2 matches the two zero bytes in front of the encoded picture; the
            // handmade seeds below give 0 and start at once. The largest picture is 105x48, so
            // both sizes fit their bytes.
            d8.add(pixfmt::concat({Bytes{static_cast<unsigned char>(picture.width), 0,
                                         static_cast<unsigned char>(picture.height)},
                                   pixfmt::le16(2), Bytes{0, 0}, encoded}));
        }
        // The row skips 5 pixels in a picture only 3 wide, before any pixel is drawn.
        d8.add(pixfmt::concat({Bytes{3, 0, 2}, pixfmt::le16(0), pixfmt::Rle8().skip(5).raw({3, 7, 8}).end_row()}));
        d8.add(pixfmt::concat({Bytes{3, 0, 2}, pixfmt::le16(0), Bytes{0x05, 1, 2, 3, 0, 0}}));

        Seeds p8 = folder(root, "pair8");
        Seeds jt = folder(root, "jtytab");
        for (uint32_t s = 0; s < 4; ++s) {
            const Pair8 p = pair8(10 * s, 2 + int(s) * 3);
            p8.add(two_files(p.tab, p.dat));
            jt.add(two_files(pixfmt::jty_tab_file(p.entries, 0x20), p.dat));
        }
        // The second entry's offset of 99 lies past the 5 bytes of pixel data, and three stray
        // bytes follow the TAB's last whole entry.
        p8.add(two_files(pixfmt::concat({pixfmt::tab_file({{2, 1, 1}, {99, 3, 3}}), Bytes{1, 2, 3}}), Bytes{0, 0, 1, 5, 0}));
        // One byte short of a 16-byte JTY entry, with no pixel data at all.
        jt.add(two_files(Bytes(15, 0), Bytes{}));

        Seeds lv = folder(root, "levsprites");
        std::vector<uint32_t> starts;
        for (uint32_t g = 1; g < 40; ++g)
            starts.push_back(g * 40);
        for (float angle : {0.0f, 3.14159274f, -1.5707964f, 6.2831855f, 100.0f}) {
            uint32_t bits;
            // Copies the float's bit pattern, since a cast would convert the number instead.
            memcpy(&bits, &angle, sizeof bits);
            for (unsigned char type : {9, 6, 8}) {  // kinds 7, 4, 6 after the offset of 2
                lv.add(pixfmt::concat({Bytes{type, 3}, pixfmt::le32(bits), pixfmt::le32(7), pixfmt::inf_file(starts)}));
            }
        }

        // animate: pair size, seed, background, then the INF table.
        Seeds an = folder(root, "animate");
        an.add(pixfmt::concat({pixfmt::le16(200), pixfmt::le32(7), Bytes{0}, pixfmt::inf_file({36, 72, 108, 150})}));
        an.add(pixfmt::concat({pixfmt::le16(40), pixfmt::le32(3), Bytes{255}, pixfmt::inf_file({})}));
        // The offsets fall instead of rising, and the first is within 16 of wrapping round 32
        // bits.
        an.add(pixfmt::concat({pixfmt::le16(65535), pixfmt::le32(9), Bytes{0},
                               pixfmt::inf_file({0xFFFFFFF0u, 20, 10, 60000})}));

        Seeds d4 = folder(root, "decode4");
        Seeds w4 = folder(root, "walk4");
        pixfmt::PixelFile dat4(0);
        std::vector<pixfmt::IndexEntry> entries4;
        for (uint32_t s = 0; s < 5; ++s) {
            const pixfmt::Picture picture = pixfmt::make_sprite(8 + 16 * s, 1 + 7 * s, 50 + s, 16);
            const Bytes encoded = pixfmt::encode_4bpp(picture, true);
            // Here the 16-bit 2 comes after the picture, at the very end of the input, unlike in
            // the decode8 seeds.
            d4.add(pixfmt::concat({pixfmt::le16(static_cast<uint16_t>(picture.width)),
                                   Bytes{static_cast<unsigned char>(picture.height)}, Bytes{0, 0}, encoded,
                                   pixfmt::le16(2)}));
            entries4.push_back({dat4.append(encoded), picture.width, picture.height});
        }
        w4.add(two_files(pixfmt::tab_file(entries4), dat4.bytes()));
        // The five added bytes are an offset of 2 and a width of 20, so the TAB stops before that
        // entry's height.
        w4.add(two_files(pixfmt::concat({pixfmt::tab_file(entries4), pixfmt::le32(2), Bytes{20}}), dat4.bytes()));
        // A width of 20 is no multiple of 8, so the walk hands on a picture 24 wide; the second
        // entry's offset is far outside the data.
        w4.add(two_files(pixfmt::tab_file({{2, 20, 3}, {0xFFFFFFF0, 8, 8}}), dat4.bytes()));
        // Every place a TAB can end, each met by the walk in memory as by the
        // walk over streams: inside the leading entry, inside an offset,
        // before a width, before a height; and a picture the DAT's end cuts.
        const Bytes whole4 = pixfmt::tab_file(entries4);
        for (const size_t cut : {size_t(4), size_t(6 + 6 + 3), size_t(6 + 6 + 4), size_t(6 + 6 + 5)})
            w4.add(two_files(Bytes(whole4.begin(), whole4.begin() + long(cut)), dat4.bytes()));
        // Both iterators must come from one container, so this relies on bytes() returning a
        // reference.
        w4.add(two_files(whole4, Bytes(dat4.bytes().begin(), dat4.bytes().end() - 7)));

#ifdef PIXDUMP_HAVE_PNG
        Seeds pictures = folder(root, "pictures");
        picture_seeds(pictures);
#endif

        // Index, pixel and INF files alike: each seed is read as all three.
        Seeds mem = folder(root, "memory_readers");
        const Pair8 small = pair8(90, 5);
        // The 17 bytes of 0xFF are one more than a JTY entry and leave a remainder of 5 over
        // 6-byte TAB entries.
        for (const Bytes& file : {small.tab, pixfmt::jty_tab_file(small.entries), small.dat,
                                  pixfmt::inf_file({4, 9, 20}), Bytes{7}, Bytes(17, 0xFF)})
            mem.add(file);

        // Manifests as extract writes them, and with what a reader must refuse.
        Seeds manifests = folder(root, "manifest");
        // Width and shares are text put in without quotes, so that a line can hold null or 3.5
        // where a number belongs.
        struct Line {
            int offset;
            const char* width;
            const char* status;
            const char* shares;
        };
        const auto manifest = [&](const char* kind, std::initializer_list<Line> lines) {
            std::string text = std::string("{\n  \"format\": 1,\n  \"kind\": \"") + kind +
                               "\",\n  \"tab\": \"a.tab\",\n  \"pixels\": \"a.dat\",\n  \"palette\": \"a.pal\",\n"
                               "  \"full_range\": false,\n  \"pictures\": \"png\",\n  \"entries\": [";
            int k = 0;
            for (const Line& line : lines) {
                char buffer[512];
                snprintf(buffer, sizeof buffer,
                         "    {\"number\": %d, \"file\": \"pic%04d.png\", \"mask\": null, \"transparent\": 0, "
                         "\"offset\": %d, \"width\": %s, \"height\": 3, \"bytes\": 15, \"status\": \"%s\", "
                         "\"shares\": %s}",
                         k, k, line.offset, line.width, line.status, line.shares);
                // The separator goes before each entry, so no comma trails the last one, and an
                // empty list closes as [] on the same line.
                text += std::string(k == 0 ? "\n" : ",\n") + buffer;
                ++k;
            }
            text += k == 0 ? "]\n}\n" : "\n  ]\n}\n";
            return Bytes(text.begin(), text.end());
        };
        // The third entry repeats offset 2 and names entry 0 in shares; the second starts at 17,
        // right after the first one's 15 bytes.
        manifests.add(manifest("8bpp", {{2, "3", "ok", "null"}, {17, "5", "skipped", "null"}, {2, "3", "ok", "0"},
                                        {30, "2", "leak", "null"}, {40, "2", "truncated", "null"}}));
        manifests.add(manifest("4bpp", {{2, "16", "ok", "null"}, {2, "0", "empty", "0"}, {-5, "null", "end", "null"}}));
        manifests.add(manifest("jty", {}));
        // A width that is no whole number, then one above the 255 that a TAB's width byte can
        // hold.
        manifests.add(manifest("8bpp", {{2, "3.5", "ok", "null"}, {2, "300", "ok", "0"}}));
        // With the fields extract adds: the folder it ran in, the INF file's groups and tail.
        {
            Bytes with_inf = manifest("8bpp", {{2, "3", "ok", "null"}});
            const std::string head = "  \"pictures\": \"png\",\n";
            std::string text(with_inf.begin(), with_inf.end());
            // The head must match the text built in the lambda to the letter. If it were not
            // found, npos plus its 21 characters would wrap to 20 and the fields would land there
            // without an error.
            text.insert(text.find(head) + head.size(),
                        "  \"working_folder\": \"..\",\n  \"inf\": \"a.inf\",\n  \"groups\": [2, 4, 70000],\n"
                        "  \"inf_tail\": [0, 255],\n");
            manifests.add(Bytes(text.begin(), text.end()));
        }
        // What a pair holds beside its pictures: the TAB's leading entry and
        // tail, the pixel file's word, a JTY entry's bytes 6 to 15, in hex.
        {
            Bytes with_extras = manifest("jty", {{2, "3", "ok", "null"}});
            const std::string head = "  \"pictures\": \"png\",\n";
            std::string text(with_extras.begin(), with_extras.end());
            text.insert(text.find(head) + head.size(),
                        "  \"tab_leading\": \"0102030405ff\",\n  \"tab_tail\": \"7788\",\n  \"pixels_word\": 42,\n");
            // 14 is the length of the text searched for, so the field lands right after it, inside
            // the entry. Its 20 hex digits are the 10 bytes from 6 to 15.
            text.insert(text.find("\"shares\": null") + 14, ", \"tab_rest\": \"40414243444546474849\"");
            manifests.add(Bytes(text.begin(), text.end()));
        }

        // pack: the kind, the count, then each entry's roll, size and pixels.
        Seeds pack = folder(root, "pack");
        // One generator with a fixed start feeds all six inputs, so they are the same on each run;
        // an extra draw anywhere changes the inputs after it.
        pixfmt::SpriteRandom random(11);
        for (unsigned char kind = 0; kind < 3; ++kind) {
            for (int n = 0; n < 2; ++n) {
                Bytes input = {kind, static_cast<unsigned char>(3 + 4 * n)};
                for (int i = 0; i < 400 * (n + 1); ++i)
                    input.push_back(static_cast<unsigned char>(random.next()));
                pack.add(input);
            }
        }

        Seeds pal = folder(root, "palette");
        pal.add(pixfmt::sample_palette());
        // One byte short of 256 colours of three bytes; the next seed is longer than a palette.
        pal.add(Bytes(767, 9));
        pal.add(Bytes(1000, 63));

        // Packed files of both methods, and plain bytes for the packers.
        Seeds rnc = folder(root, "rnc");
        const Bytes sprites = pair8(70, 12).dat;
        for (const Bytes& plain : {sprites, Bytes(3000, 7), Bytes{1}, pixfmt::sample_palette()}) {
            for (int method : {1, 2}) {
                Bytes packed;
                // An input the packer turns down just adds no seed.
                if (rnc_pack(plain.data(), plain.size(), method, &packed) == 0)
                    rnc.add(packed);
            }
        }
        // Unpacked sprite data, for the target's pack and unpack round trip.
        rnc.add(sprites);
    } catch (const std::exception& e) {
        printf("make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
