// pixdump.json, what `extract` writes beside the pictures and `list --json`
// prints: one JSON object, written piece by piece as the entries come, one
// entry a line, so that no pair is held whole for it:
//
//   {
//     "format": 1,
//     "kind": "8bpp",                   8bpp, jty or 4bpp
//     "tab": "data/sample8.tab",        the files read
//     "pixels": "data/sample8.dat",
//     "tab_rnc": 1, "pixels_rnc": 2,    only for a file that was RNC-packed: its method;
//                                       pack packs the file it writes again with it
//     "palette": "data/sample.pal",     null for list
//     "full_range": false,              how the palette was scaled to 8 bits
//     "pictures": "png",                png or bmp; null for list
//     "editor_palette": "palette.gpl",  extract: the palette as editors load it (GIMP palette),
//                                       beside the pictures; left out by list and by older runs
//     "working_folder": "..",           extract: the folder it ran in, from the manifest's
//     "inf": "data/sample8.inf",        with an INF file beside the pair: it, and
//     "groups": [2, 4, 6],              its values, the first picture of groups 1, 2, ...
//     "inf_tail": [0, 0],               only when it has them: the bytes past its last value
//     "palette_choice": "same base name",  why this palette (extract only)
//     "tab_leading": "0102030405ff",    what the pair holds beside its pictures, each
//     "tab_tail": "7788",               only where it has it (tools/pixdump/pair/pair_extras.h):
//     "pixels_word": 42,                the TAB's leading entry, the bytes of an
//                                       incomplete entry at its end (hex), the pixel
//                                       file's first word where it is not the count + 1
//     "tab_bytes": 204, "tab_modified": "2026-12-25T18:06:53.123456789Z",
//     "pixels_bytes": ..., "pixels_modified": ..., "palette_bytes": ..., "palette_modified": ...
//                                       the inputs as they were read (extract only),
//                                       so that a re-run can tell the same input
//     "entries": [
//       {"number": 0, "file": "pic0000.png", "mask": null, "transparent": 0, "offset": 2,
//        "width": 1, "height": 1, "bytes": 3, "status": "ok", "shares": null},
//                                       and, for a JTY entry whose bytes 6 to 15 are not
//                                       all 0, "tab_rest": "40414243444546474849"
//       ...
//     ]
//   }
//
// man/pixdump.1 (PIXDUMP.JSON) documents every field.
#ifndef PIXDUMP_MANIFEST_WRITE_H
#define PIXDUMP_MANIFEST_WRITE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/actordump/levsprites.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"

namespace pixdump {

constexpr char kManifestName[] = "pixdump.json";
constexpr int kManifestFormat = 1;
// The palette extract writes beside the pictures for the editors, a GIMP
// palette (formats/palette_files.h) of the colours the pictures have.
constexpr char kEditorPaletteName[] = "palette.gpl";

// An input file as extract read it: its size and its modification time
// (UTC, to the nanosecond where the system keeps it).
struct InputStamp {
    int64_t bytes = -1;    // -1: not recorded
    std::string modified;  // "2026-12-25T18:06:53.123456789Z"
};

// The stamp of the file `path`.
//   true; false when it cannot be measured
bool stamp_input(const std::string& path, InputStamp* stamp);

// The folder extract runs in, from `dir` (the manifest's folder): ".." for
// "out", so that pack run elsewhere finds the files the manifest names by
// relative names; empty when there is no such path (another drive).
std::string working_folder(const std::string& dir);

struct ManifestHead {
    PairKind kind = PairKind::Dat8;
    std::string tab;
    std::string pixels;
    int tab_rnc = 0;      // the RNC method the TAB was packed with (1 or 2); 0: not packed (left out)
    int pixels_rnc = 0;   // the same for the pixel file
    std::string palette;  // empty: null
    bool full_range = false;
    std::string pictures;                    // "png", "bmp"; empty: null
    std::string editor_palette;              // the GIMP palette beside the pictures; empty: left out
    std::string working_folder;              // the folder extract ran in, from the manifest's folder ("..");
                                             // empty: not recorded (list, or an older manifest)
    std::string inf;                         // the INF file beside the pair (or --inf); empty: none
    std::vector<uint32_t> groups;            // its values: the first picture of groups 1, 2, ...
    bool has_groups = false;                 // groups recorded (an INF file beside the pair)
    std::vector<unsigned char> inf_tail;     // the 1 to 3 bytes past its last whole value, which readers ignore
    std::string palette_choice;              // empty: left out
    std::vector<unsigned char> tab_leading;  // the TAB's leading entry; empty: left out (all 0)
    std::vector<unsigned char> tab_tail;     // the bytes past its last whole entry; empty: none
    int32_t pixels_word = -1;                // the pixel file's first word; -1: left out (the usual one)
    InputStamp tab_stamp;                    // each left out when not recorded
    InputStamp pixels_stamp;
    InputStamp palette_stamp;
};

// More groups than this are not recorded: no game's INF file holds them.
constexpr size_t kManifestMaxGroups = size_t{kInfMostValues};

struct ManifestEntry {
    PAIR_ENTRY entry;
    std::string file;                     // empty: null (nothing written)
    std::string mask;                     // empty: null
    int transparent = -1;                 // the index fully transparent in the PNG file, -1: null
    int64_t shares = -1;                  // the first earlier entry with the same offset, -1: null
    std::vector<unsigned char> tab_rest;  // a JTY entry's bytes 6 to 15; empty: left out (all 0)
};

// Bytes as lower-case hex text ("0a1b"), and back: false for text that is
// no even count of hex digits.
std::string hex_text(const std::vector<unsigned char>& bytes);
bool bytes_from_hex(const std::string& text, std::vector<unsigned char>* bytes);

// Every entry's offset and number, sorted, for "shares": 8 bytes an entry,
// found by halving.
struct SharedOffsets {
    std::vector<uint64_t> keys;  // offset (its 32 bits) << 32 | number
};

// The keys of every entry the pair's TAB holds.
//   true; false when memory cannot be had (reported)
bool collect_offsets(OpenedPair* pair, SharedOffsets* offsets);

// The entry's "shares": the first earlier entry with its offset, or -1.
int64_t shared_with(const SharedOffsets& offsets, const PAIR_ENTRY& entry);

// The INF file `path` and its table's values into the head (read_inf reads
// none of more than kManifestMaxGroups values).
void record_groups(const std::string& path, const LEVSPRITESINF& table, const std::vector<unsigned char>& tail,
                   ManifestHead* head);

// The head of every run that writes a manifest over the opened pair: its
// kind, files, RNC methods, what its files hold beside the pictures, the
// palette read (`palette_path`, scaled as `full_range` says) and the stamps
// of the three files. The caller adds what is its own (pictures, the
// working folder, the groups, the palette's choice).
ManifestHead pair_manifest_head(const OpenedPair& pair, const std::string& palette_path, bool full_range);

// The text from the opening brace up to the entries' opening bracket.
std::string manifest_head(const ManifestHead& head);
// One entry's line; `first` for the first entry (the others begin with a comma).
std::string manifest_entry(const ManifestEntry& entry, bool first);
// The closing brackets and the final newline.
std::string manifest_tail(bool any_entries);

}  // namespace pixdump

#endif
