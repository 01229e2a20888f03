// A pair built in memory from pictures, entry by entry in TAB order, in the
// formats the classic tools read:
//   8bpp  TAB of 6-byte entries after a leading entry of zeros; DAT file
//         whose word is the number of entries + 1 (at most 65535, never 0)
//   JTY   TAB of 16-byte entries, their 10 unused bytes zero; JTY file as
//         the 8bpp DAT file
//   4bpp  TAB as for 8bpp; DAT file whose word is 0
// unless the caller gives what an original pair held there instead (the
// leading entry, each JTY entry's unused bytes, bytes past the last whole
// entry, the word), which no reader uses.
// Pictures follow the word in the order they come; a picture whose entry
// shared an earlier entry's offset shares it again when it still encodes to
// the same bytes at the same size. Entries without a picture keep what
// made the classic tools pass them by (their entry::Status).
//
// A use:
//   PairBuilder builder;
//   start_pair_build(&builder, pixdump::PairKind::Dat8, 2);
//   add_pair_picture(&builder, picture, picture.width, picture.height, -1);
//   add_pair_entry(&builder, entry::Status::Skipped, old_offset, 3, 3);
//   Bytes tab;
//   finish_pair_build(&builder, &tab);   // builder.pixels.bytes(): the DAT file
#ifndef PIXDUMP_PACK_PAIR_H
#define PIXDUMP_PACK_PAIR_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/entry_status.h"
#include "picpair8/pair_write.h"
#include "tools/pixdump/pair/pair_files.h"

namespace pixdump {

// What an entry without a picture keeps follows from its status
// (common/entry_status.h), as the classic tools passed it by:
//   Skipped with a width or height of 0, and Empty: 8bpp, JTY: its offset
//       as it was; 4bpp: its offset where that lies inside the new DAT
//       file, else 0, as the walk checks the offset before the size
//   Skipped: its offset lay past the pixel file's end: it stays past the
//       new file's end (as it was when it still is, else the new file's
//       length)
//   End: 4bpp, the walk ends on it: a negative offset as it was, any other
//       past the new file's end as for Skipped
// A picture's entry is Ok.

// Result codes of the builder.
enum class PackBuildResult {
    Ok = 0,
    TooLarge = 1,    // the pixel file would pass what its offsets reach: 4 GiB (4bpp: 2 GiB)
    BadPicture = 2,  // the encoder refused the picture (common/encoded_picture.h EncodeResult in
                     // `encode_result`): no entry added
    NoMemory = 3,
    WrongCount = 4,  // finish_pair_build: not as many entries added as started with
};

struct PackedEntry {
    entry::Status status = entry::Status::Ok;  // Ok: a picture
    int64_t offset = 0;                        // a picture's in the new file; else as it was
    uint32_t width = 0;                        // as the TAB holds them
    uint32_t height = 0;
    uint32_t length = 0;                   // a picture's encoded bytes
    std::array<unsigned char, 10> rest{};  // JTY: the entry's bytes 6 to 15
    int64_t original_offset = -1;          // a picture: where the original pair holds these same bytes; -1 none
};

struct PairBuilder {
    PairKind kind = PairKind::Dat8;
    uint32_t count = 0;           // the entries the word declares
    pixfmt::PixelFile pixels{0};  // the DAT (JTY) file so far
    std::vector<PackedEntry> entries;
    uint64_t limit = 0;                                             // the pixel file's largest length
    uint32_t pictures = 0;                                          // entries with a picture
    uint32_t shared = 0;                                            // of them, those that share an earlier entry's data
    pixfmt::EncodeResult encode_result = pixfmt::EncodeResult::Ok;  // the encoder's last refusal
    pixfmt::Bytes scratch;                                          // one picture's encoding, reused
    // Set by the caller before finish_pair_build, from an original pair:
    pixfmt::Bytes leading;        // 8bpp, 4bpp: the TAB's leading entry (6 bytes); empty: zeros
    pixfmt::Bytes tail;           // bytes after the TAB's last entry; empty: none
    bool tail_after_end = false;  // 4bpp: `tail` follows the offset of a last entry the walk
                                  // ends on, in place of its width and height
    int32_t word = -1;            // the pixel file's word; -1: the one above
    uint64_t kept_length = 0;     // an original pixel file of this length written in place of
                                  // `pixels` (its word its own); 0: `pixels`
};

// Starts a pair of `kind` that will hold `count` entries. Returns a
// PackBuildResult (Ok, NoMemory).
PackBuildResult start_pair_build(PairBuilder* builder, PairKind kind, uint32_t count);

// The next entry: `picture` (4bpp: its width raised to a multiple of 8
// with transparent pixels), its TAB entry saying `tab_width` x
// `tab_height`. `shares`: an earlier entry whose data it held, or -1.
// Returns a PackBuildResult.
PackBuildResult add_pair_picture(PairBuilder* builder, const pixfmt::Picture& picture, uint32_t tab_width,
                                 uint32_t tab_height, int64_t shares);

// `picture` encoded as add_pair_picture encodes it, into builder->scratch,
// to be added with add_pair_encoded. Returns a PackBuildResult (Ok,
// BadPicture with `encode_result` set, NoMemory).
PackBuildResult encode_pair_picture(PairBuilder* builder, const pixfmt::Picture& picture);

// The next entry, a picture encoded already: `size` bytes at `encoded`, as
// an original pair holds them, kept byte for byte. Returns a
// PackBuildResult, as add_pair_picture does.
PackBuildResult add_pair_encoded(PairBuilder* builder, const unsigned char* encoded, size_t size, uint32_t tab_width,
                                 uint32_t tab_height, int64_t shares);

// The next entry, one without a picture: `status` Skipped, Empty or End,
// `offset`, `width` and `height` as the old TAB held them.
// Returns a PackBuildResult (Ok, NoMemory).
PackBuildResult add_pair_entry(PairBuilder* builder, entry::Status status, int64_t offset, uint32_t width,
                               uint32_t height);

// The TAB file into *tab, once every entry is added; the pixel file is
// builder->pixels.bytes() (or, with kept_length, the original's, whose
// offsets the caller gave the entries). Returns a PackBuildResult.
PackBuildResult finish_pair_build(PairBuilder* builder, pixfmt::Bytes* tab);

// The TAB's width and height for a picture of `width` x `height` pixels
// packed as `kind`. `listed_width` and `listed_height` are the entry's in
// the manifest (-1 for a picture added): a 4bpp picture whose file is that
// width raised to a multiple of 8 keeps the TAB's width; any other 4bpp
// picture gets its width raised to a multiple of 8, which must stay within
// 255. False, with *why saying what is too large, when the TAB cannot hold
// the size.
bool tab_size_for(PairKind kind, uint32_t width, uint32_t height, int32_t listed_width, int32_t listed_height,
                  uint32_t* tab_width, uint32_t* tab_height, std::string* why);

}  // namespace pixdump

#endif
