// The original pair of a pack: the one `--base` names, or the one the
// manifest says the folder was extracted from, for two things:
//   - the entries whose picture is not in the folder keep its encoded
//     bytes (a truncated one, whose bytes would read on into the next
//     picture where they are moved, is kept as it decoded): the pair is
//     walked once for them, before any picture is packed;
//   - a picture matched by its colours keeps, where the palette holds its
//     colour twice, the index the original had there: that one picture is
//     decoded when it is matched, so that pictures packed by their indices
//     cost nothing.
#ifndef PIXDUMP_PACK_REFERENCE_PAIR_H
#define PIXDUMP_PACK_REFERENCE_PAIR_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/encoded_picture.h"
#include "tools/pixdump/shared/manifest/manifest_read.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"

namespace pixdump::pack {

// What is wanted of an entry of the original pair in the walk.
enum class Want : unsigned char {
    Nothing,
    Bytes,  // its encoded bytes (or its picture, when truncated): the entry is filled from the pair
};

struct ReferencePair {
    PairFiles files;  // as found
    pixdump::PairKind kind = pixdump::PairKind::Unknown;
    std::vector<PAIR_ENTRY> entries;               // every entry the walk gave, in TAB order
    std::map<uint32_t, pixfmt::Bytes> encoded;     // Want::Bytes entries that decoded cleanly or leaked
    std::map<uint32_t, pixfmt::Picture> pictures;  // Want::Bytes entries that were truncated, as decoded
    std::unique_ptr<OpenedPair> opened;            // for the originals decoded one by one
    bool open_later = false;                       // opened by the first original_indices
    IMAGEITEM original;                            // the last one
};

enum class ReferenceResult {
    Read,
    Unreadable,  // a file cannot be read or is no pair (reported)
    NoMemory,    // (reported)
};

// Opens the pair of `files` (its kind `kind`) and walks it, keeping what
// `wants` asks of each entry (entries past its end: nothing).
ReferenceResult read_reference_pair(const PairFiles& files, pixdump::PairKind kind, const std::vector<Want>& wants,
                                    ReferencePair* pair);

// The pair of `files`, to be opened when an original is first asked for:
// a run whose pictures all keep their indices reads none of it.
void defer_reference_pair(const PairFiles& files, pixdump::PairKind kind, ReferencePair* pair);

// The pair opened, now if it was deferred; null when it cannot be read (said).
const OpenedPair* reference_opened(ReferencePair* pair);

// The indices of entry `number` of the pair as its decoder gives them (the
// background index under transparent pixels), when it holds a picture of
// `width` x `height` pixels (4bpp: the TAB's width raised to a multiple of
// 8); null otherwise (also when the pair, opened now, cannot be read: said
// once). Valid until the next call.
const unsigned char* original_indices(ReferencePair* pair, uint32_t number, uint32_t width, uint32_t height);

// Which pixels of entry `number` are transparent (255) and which drawn (0),
// as original_indices finds the picture; valid until the next call.
const unsigned char* original_transparency(ReferencePair* pair, uint32_t number, uint32_t width, uint32_t height);

// The encoded bytes of entry `number`, when its TAB entry says `tab_width`
// x `tab_height` and it decodes cleanly, all inside the pixel file, to
// exactly `picture` (its drawn pixels and their indices): a picture packed
// unchanged keeps them, also where pack's encoder would write others. Null
// otherwise; *size receives their count. Valid until the next call.
const unsigned char* original_encoding(ReferencePair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                       const pixfmt::Picture& picture, size_t* size);

// The offset entry `number`'s TAB entry gives, or -1 (none, or negative).
int64_t original_offset(ReferencePair* pair, uint32_t number);

// The original pixel file's bytes, word included; null when not opened.
const ByteBuffer* original_pixels(ReferencePair* pair);

// Whether entry `number` says `tab_width` x `tab_height` and its bytes are
// `size` bytes at `encoded`: then it decodes as they do, and holds their
// picture.
bool original_holds(ReferencePair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                    const unsigned char* encoded, size_t size);

// The paths at which a file the manifest names (`name`, as extract found
// it) may be, most likely first: the name itself when absolute; else from
// the folder extract ran in (when the manifest records it), and from the
// current folder; then its file name in the manifest's folder and in the
// folder above.
std::vector<std::string> places_of(const std::string& name, const ManifestHead& head, const std::string& manifest_dir);

// Where the pair a manifest names is, when pack may run in another folder
// than extract did: the names as the manifest holds them (absolute, or
// relative to the folder extract ran in when the manifest records it, or to
// the current folder), else the files of those names in the manifest's
// folder or its parent. `manifest_dir` is the manifest's folder.
//   true, *files set (kind left to the caller); false when none is there
bool find_manifest_pair(const ManifestHead& head, const std::string& manifest_dir, PairFiles* files);

// The first entry in which `pair` differs from the manifest (number, status,
// offset, width, height), or -1 when it is the pair the manifest describes.
int64_t first_difference(const ReferencePair& pair, const Manifest& manifest);

}  // namespace pixdump::pack

#endif
