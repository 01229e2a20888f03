// The kinds of pair pixdump reads and writes, and one table of them: a
// record per kind holding what the rest of pixdump asks of a kind (its
// name, its files, its TAB's layout, how it is recognised, opened, walked
// and packed), so that no code outside the kinds' modules and this table
// asks which kind a pair is. Each kind's decoder, encoder and index layout
// stand in its module (picpair8/, tools/pixdumpj/, tools/pixdump4/); what
// opens and walks an opened pair of the kind is in pair/kind_<name>.cpp.
#ifndef PIXDUMP_PAIR_KINDS_H
#define PIXDUMP_PAIR_KINDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "common/encoded_picture.h"
#include "common/entry_status.h"
#include "picpair8/pair_format.h"
#include "picpair8/pair_write.h"
#include "picpair8/picpair8.h"

struct EntrySink;

namespace pixdump {

enum class PairKind {
    Unknown = -1,  // not chosen yet: found from the files
    Dat8 = 0,      // TAB of 6-byte entries and a DAT file of 8bpp run-length pictures
    Jty = 1,       // TAB of 16-byte entries and a JTY file of the same pictures
    Dat4 = 2,      // TAB of 6-byte entries and a DAT file of 4bpp planar pictures
};

struct OpenedPair;
enum class EntriesResult;

// The pictures' encoding: kinds of one encoding pack each other's pictures.
enum class PictureEncoding {
    Runs8,    // 8bpp run-length pictures (the 8bpp and JTY pairs)
    Planar4,  // 4bpp planar pictures
};

// One TAB entry as a kind's readers take it.
struct TabEntry {
    int64_t offset = 0;  // where its picture starts in the pixel file (4bpp: signed, a negative one ends the walk)
    uint32_t width = 0;  // as the TAB holds them (4bpp: drawn raised to a multiple of 8)
    uint32_t height = 0;
};

struct PairKindRecord {
    PairKind kind;
    const char* name;             // "8bpp", "jty", "4bpp": --kind, pixdump.json's "kind", the reports
    const char* pixel_extension;  // its pixel file beside the TAB: ".dat", ".jty"
    const char* pixel_file;       // that file as the reports name it: "DAT", "JTY"
    // Whether a pixel file of the kind's extension with these first bytes
    // (`size` of them, 2 enough) is this kind's; null: the extension alone
    // tells the kind.
    bool (*recognises)(const unsigned char* head, size_t size);
    uint32_t tab_entry_size;          // bytes of one TAB entry: offset (4), width (1), height (1), unused rest
    uint32_t tab_leading_entries;     // entries before picture 0, which readers ignore
    const PAIR_FORMAT* index_layout;  // the 8bpp driver's record of the layout; null: the kind is walked otherwise
    PictureEncoding encoding;
    unsigned colours;           // palette entries a picture may use: 256 or 16
    unsigned char transparent;  // the index under transparent pixels in a BMP file and a preview's background
    // The walk's statuses (empty, end and the rest) rather than the 8bpp
    // driver's (skipped, leak); signed 32-bit TAB offsets, unsigned else.
    bool walk_statuses;
    entry::Status missing;      // what pack makes of an entry a folder has no picture for
    uint64_t max_pixel_file;    // the longest pixel file its readers take
    bool word_counts_pictures;  // the pixel file's first word: 1 + the pictures (else 0)
    bool width_raised_to_8;     // a TAB width is drawn raised to a multiple of 8
    // Pack keeps an unchanged picture's bytes from the original by decoding
    // them and comparing pixels before it encodes (4bpp: a game's hold plane
    // bits under transparent pixels that the encoder leaves 0); else it
    // encodes and compares bytes, decoding the original only when they differ.
    bool keeps_by_decoding;

    // Entry `number` of a TAB of these `size` bytes, counted after the
    // leading entries, as the kind's readers take it; false when the TAB
    // holds no whole entry of that number.
    bool (*tab_entry)(const unsigned char* tab, size_t size, uint32_t number, TabEntry* entry);
    // Where the kind's readers stop reading the opened pair's TAB: the first
    // byte they leave. *on_entry: they stop on an entry, whose offset they
    // read, so that the bytes left follow that offset.
    size_t (*tab_read_end)(const OpenedPair& pair, bool* on_entry);

    // Opens the pair's files (pair->files) into *pair: `pixels` the pixel
    // file read already, else null (the opener reads it).
    //   0 opened; 1 a file cannot be read or is no TAB or pixel file (reported)
    int (*open)(OpenedPair* pair, ByteBuffer* pixels);
    // Runs every entry of the opened pair through `sink`.
    EntriesResult (*walk)(OpenedPair* pair, EntrySink& sink);
    // Entry `number`'s offset as the TAB holds it (number below pair.count).
    uint32_t (*entry_offset)(const OpenedPair& pair, uint32_t number);
    // The pixel file's bytes, as opened.
    const ByteBuffer& (*pixel_bytes)(const OpenedPair& pair);
    // Picture `number` decoded into *image when the TAB gives it `width` x
    // `height` and it starts inside the pixel file: its indices, else null;
    // image->alpha holds 0 under each pixel drawn and 255 under the rest.
    const unsigned char* (*decode_indices)(OpenedPair* pair, uint32_t number, uint32_t width, uint32_t height,
                                           IMAGEITEM* image);
    // The bytes the pixel file holds for picture `number` (below pair.count)
    // when the TAB gives it `tab_width` x `tab_height` and they decode to
    // `picture` exactly (its opaque pixels' indices, nothing drawn under
    // its transparent ones): their first byte, and their length in *size;
    // else null. *image is the decoder's scratch.
    const unsigned char* (*original_bytes)(OpenedPair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                           const pixfmt::Picture& picture, IMAGEITEM* image, size_t* size);
    // The encoder: appends the picture's encoding to *out.
    pixfmt::EncodeResult (*encode)(const pixfmt::Picture& picture, pixfmt::Bytes* out);
    // The TAB file of these entries after `leading`, the bytes of its
    // leading entries (empty: all 0).
    pixfmt::Bytes (*tab_file)(const std::vector<pixfmt::IndexEntry>& entries, const pixfmt::Bytes& leading);
};

// Every kind, in the order the reports list them.
const std::vector<PairKindRecord>& pair_kinds();
// The record of `kind`, which is no PairKind::Unknown.
const PairKindRecord& pair_kind(PairKind kind);

// "8bpp", "jty", "4bpp"; "unknown" for PairKind::Unknown.
const char* pair_kind_name(PairKind kind);
// The kind named by `name` (as pair_kind_name gives it), or PairKind::Unknown.
PairKind pair_kind_from_name(const std::string& name);
// The kinds' names as a list in words: "8bpp, jty or 4bpp".
std::string pair_kind_names();
// The kinds' pixel files as the reports name them, each once, as a list in
// words: "DAT or JTY".
std::string pixel_file_names();
// The kinds' names, in the table's order: what --kind takes.
std::vector<std::string> pair_kind_name_list();
// The extensions of the kinds' pixel files, each once, in the table's order.
std::vector<const char*> pixel_extensions();
// The kind whose pixel file alone has `extension` (".jty"), else
// PairKind::Unknown (".dat": its bytes tell which).
PairKind kind_of_extension(const std::string& extension);
// The kind the first bytes of a pixel file tell (`size` of them, 2
// enough), among the kinds whose extension does not: the first whose
// recogniser takes them; PairKind::Unknown when none does.
PairKind recognise_pixel_bytes(const unsigned char* head, size_t size);
// The kind the first bytes of a pixel file named `name` (a path or a file
// name, its extension in any letter case) tell (`size` of them, 2 enough):
// the first of the kinds of its extension whose recogniser takes them; where
// no kind of its extension has a recogniser, recognise_pixel_bytes's.
PairKind recognise_pixel_file(const std::string& name, const unsigned char* head, size_t size);
// Whether a pixel file named `name` needs its first bytes to tell its kind:
// no kind has its extension alone.
bool kind_needs_bytes(const std::string& name);
// The kind of a pixel file named `name` whose first bytes are these: the
// one its extension names alone, else the one its bytes tell.
PairKind kind_of_pixel_file(const std::string& name, const unsigned char* head, size_t size);
// Entry `number` of the opened pair's TAB as its kind reads it; false at
// or past pair.count or past the TAB's whole entries.
bool tab_entry(const OpenedPair& pair, uint32_t number, TabEntry* entry);
// Whether pictures of kind `a` pack as kind `b`.
bool same_encoding(PairKind a, PairKind b);

}  // namespace pixdump

#endif
