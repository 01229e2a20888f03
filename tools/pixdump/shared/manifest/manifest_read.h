// pixdump.json read back, for `pack`: the records manifest.h writes from,
// every field checked against what the manifest promises. Entries are
// taken one by one as the parser meets them, so no more than one entry's
// JSON is held at a time.
//
// Required: "format" (1), "kind", "entries"; in each entry "number" (its
// place, from 0), "status" (one of the kind's), "offset" (32-bit: unsigned
// for 8bpp and JTY, signed for 4bpp), "width" and "height" (0 to 255; null
// only for an `end` entry). Optional, null when left out: "file", "mask"
// (names in the manifest's folder), "transparent" (0 to 255), "bytes"
// (32-bit), "shares" (an earlier entry with the same offset), and the head's
// "tab", "pixels", "palette" (text), "full_range" (true or false) and
// "pictures" ("png" or "bmp"), "editor_palette" (a name in the manifest's
// folder; older manifests have none), and what the pair holds beside its
// pictures (tools/pixdump/pair/pair_extras.h): the head's "tab_leading" (6
// bytes), "tab_tail" (bytes) in hex, and "pixels_word" (16-bit), an entry's
// "tab_rest" (10 bytes in hex). Fields not named here are ignored; a field
// given twice in one object is refused, as is a list or an object where a
// single value is read.
// Numbers are whole: 3 and 3.0 are the same, 3.5 and -1 (where no negative
// value is allowed) are refused.
#ifndef PIXDUMP_MANIFEST_READ_H
#define PIXDUMP_MANIFEST_READ_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pixdump/shared/manifest/manifest_write.h"

namespace pixdump {

// The most entries a manifest may hold, as the most a packed TAB holds; one
// more is refused before it is built.
constexpr uint32_t kMaxManifestEntries = 1u << 20;
// The longest manifest read: one of the most entries, as extract writes it,
// is about a quarter of this.
constexpr size_t kLargestManifestFile = size_t{1} << 30;

struct Manifest {
    ManifestHead head;
    std::vector<ManifestEntry> entries;  // in order: entries[k].entry.number is k
};

// Results of parse_manifest.
enum class ManifestRead {
    Ok,
    NotJson,   // no JSON text, or JSON with a syntax error
    BadField,  // JSON that does not hold what a manifest promises: a field missing, of the wrong type, out
               // of its range, an unknown kind or status, entries out of order
    NoMemory,
};

// Reads the `size` bytes of a pixdump.json. On Ok `manifest` holds it;
// otherwise *problem names the field and what is wrong with it
// ("entries[3].width: 300 is over 255") or where the JSON breaks. More than
// `max_entries` entries are refused.
ManifestRead parse_manifest(const unsigned char* data, size_t size, Manifest* manifest, std::string* problem,
                            size_t max_entries = kMaxManifestEntries);

}  // namespace pixdump

#endif
