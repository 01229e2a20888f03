// pixdump sheet --atlas: the pictures of a pair on sheets to edit, each
// with a JSON atlas beside it that sprite editors and game engines read,
// and that pack reads back.
//
// SHEET.png is an 8-bit indexed PNG on the pair's palette: one index
// (the atlas's "transparent") is fully transparent, the background and
// every transparent pixel of the pictures hold it, and every other index is
// opaque. Cells stand in rows of at most --columns, their pictures' top-left
// corners on the row's top, a transparent pixel between any two cells and
// round the sheet, so that an editor's fill stays inside its picture. No
// sheet passes 16,384 pixels a side: SHEET-1.png, SHEET-2.png, ... where
// the pictures take several, each with its own JSON.
//
// Where the sheets' pictures draw all 256 indices no index is left to mark
// the transparent pixels: the pictures' background index is then the
// transparent one, and SHEET.mask.png beside the sheet (a grey PNG of the
// sheet's size, white transparent, black drawn, as extract's mask files)
// says which pixels are drawn; pack reads it with the sheet.
//
// SHEET.json, in the "JSON hash" atlas convention:
//
//   {"frames": {
//     "pic0000.png": {"frame": {"x": 1, "y": 1, "w": 5, "h": 7}, "rotated": false, "trimmed": false,
//                     "spriteSourceSize": {"x": 0, "y": 0, "w": 5, "h": 7}, "sourceSize": {"w": 5, "h": 7},
//                     "entry": 0, "status": "ok"},
//     ...},
//    "meta": {"app": "pixdump", "version": "1.0.0", "image": "SHEET.png", "format": "I8",
//             "size": {"w": 90, "h": 40}, "scale": "1",
//             "pair": {"tab": ..., "pixels": ...}, "kind": "8bpp", "palette": "data/sample.pal",
//             "transparent": 0, "mask": null, "sheet": 1, "sheets": 1, "set": "5c0e...",
//             "manifest": { pixdump.json of the whole pair, as extract writes it, "file" naming the frames }}}
//
// A frame is named as extract names the picture's file; "entry" is its
// number in the TAB. The first sheet of a set carries the manifest, the
// others null; "set", the manifest's digest, is the same in every sheet of
// a set.
#ifndef PIXDUMP_PREVIEW_ATLAS_H
#define PIXDUMP_PREVIEW_ATLAS_H

#include "tools/pixdump/preview/sheet.h"
#include "tools/pixdump/shared/run_input.h"

namespace pixdump {

// The space between cells and round the sheet, in transparent pixels.
constexpr uint32_t kAtlasGap = 1;

// run_sheet with --atlas, once run_sheet has checked the options and
// opened the pair and read its palette (`input`). Returns the exit code
// (program.h).
int run_atlas_sheet(const SheetOptions& options, RunInput* input);

}  // namespace pixdump

#endif
