// What the table of kinds (pair_kinds.cpp) names of each kind's module as
// pixdump opens and walks a pair: kind_8bpp.cpp for the pairs the 8bpp
// driver reads (8bpp and JTY), kind_4bpp.cpp for the 4bpp walk's; and what
// those modules share. Only the table and the modules include this.
#ifndef PIXDUMP_KIND_MODULES_H
#define PIXDUMP_KIND_MODULES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pixdump/pair/pair_kinds.h"

namespace pixdump::kinds {

// Whether a picture decoded (its indices and alpha, as decode_indices gives
// them) is `picture`, of the same size: the same pixels drawn, with the same
// indices.
bool decodes_to(const IMAGEITEM& image, const pixfmt::Picture& picture);

// The 8bpp and JTY pairs, by the index layout pair->kind's record names.
bool tab_entry_8bpp(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry);
bool tab_entry_jty(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry);
size_t tab_read_end_8bpp(const OpenedPair& pair, bool* on_entry);
int open_8bpp(OpenedPair* pair, ByteBuffer* pixels);
EntriesResult walk_8bpp(OpenedPair* pair, EntrySink& sink);
uint32_t entry_offset_8bpp(const OpenedPair& pair, uint32_t number);
const ByteBuffer& pixel_bytes_8bpp(const OpenedPair& pair);
const unsigned char* decode_indices_8bpp(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                         IMAGEITEM* image);
const unsigned char* original_bytes_8bpp(OpenedPair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                         const pixfmt::Picture& picture, IMAGEITEM* image, size_t* size);

// The 4bpp pairs.
bool tab_entry_4bpp(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry);
size_t tab_read_end_4bpp(const OpenedPair& pair, bool* on_entry);
int open_4bpp(OpenedPair* pair, ByteBuffer* pixels);
EntriesResult walk_4bpp(OpenedPair* pair, EntrySink& sink);
uint32_t entry_offset_4bpp(const OpenedPair& pair, uint32_t number);
const ByteBuffer& pixel_bytes_4bpp(const OpenedPair& pair);
const unsigned char* decode_indices_4bpp(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                         IMAGEITEM* image);
const unsigned char* original_bytes_4bpp(OpenedPair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                         const pixfmt::Picture& picture, IMAGEITEM* image, size_t* size);
pixfmt::EncodeResult encode_4bpp(const pixfmt::Picture& picture, pixfmt::Bytes* out);

}  // namespace pixdump::kinds

#endif
