// pack's input from atlas sheets (`sheet --atlas`, preview/atlas.h): the
// sheets' JSON files, the manifest they carry, the sheets decoded, and each
// frame cut out as a picture file of its own in memory, so that it enters
// the same colour check and build as a picture file of a folder.
//
// Each frame is cut out as an indexed PNG with the sheet's palette where
// the sheet is indexed and at most one of its entries is transparent (with
// no tRNS chunk and a mask beside it where the sheet has a mask: drawn
// pixels of the transparent index are those the mask marks black), and as
// red, green, blue and alpha otherwise (a sheet an editor saved in true
// colour, or with partly transparent entries).
#ifndef PIXDUMP_PACK_SHEET_INPUT_H
#define PIXDUMP_PACK_SHEET_INPUT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/picture_image.h"

namespace pixdump::pack {

struct PackRun;
struct PictureFile;

struct AtlasFrame {
    uint32_t sheet = 0;  // in SheetInput::sheets
    std::string name;
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct AtlasSheet {
    std::string json_path;
    std::string image_path;
    std::string mask_path;  // empty: none
    std::string manifest;   // the manifest it carries, as JSON text; empty: none (not the set's first sheet)
    std::string set;        // the digest of its set's manifest
    bool indexed = false;
    pixfmt::IndexedImage index;  // indexed
    pixfmt::RgbaImage rgba;      // otherwise
    pixfmt::MaskImage mask;      // with mask_path
    int transparent = -1;        // indexed: the one fully transparent entry, -1 for none
    bool simple = false;         // indexed: every entry opaque but `transparent`
    bool checked = false;        // its frames and the pixels outside them checked
};

struct SheetInput {
    bool active = false;
    std::vector<AtlasSheet> sheets;
    std::map<uint32_t, AtlasFrame> frames;  // by entry number
    int64_t loaded = -1;                    // the one sheet whose pixels are held, -1 for none
};

// Whether the input names atlas sheets: one SHEET.json, several, or a folder
// that holds them; the sheets' JSON is read, their manifests compared, and
// run->dir, run->manifest_path and the sheets set. A folder of sheets and
// of picture files or a pixdump.json, or several inputs that are not all
// sheets, are refused. Returns an exit code (program.h); PIXDUMP_EXIT_OK
// with run->sheets.active false when the input is no sheet.
int find_sheets(PackRun* run);

// run->files lists the frames as the pictures of their entries. Returns
// an exit code.
int read_sheets(PackRun* run);

// Picture `number`'s frame cut out into `bytes` (and `mask`), `file`
// pointing at them, named for messages. Its sheet is read when it is not
// the one held, and the first time its frames are checked to lie inside it
// and a pixel drawn outside every frame is refused (run->refused). Returns
// an exit code; a frame the sheets lack is reported.
int cut_frame(PackRun* run, uint32_t number, std::vector<unsigned char>* bytes, std::vector<unsigned char>* mask,
              PictureFile* file);

// The checks of cut_frame for every sheet no frame was cut from. Returns
// an exit code.
int check_unread_sheets(PackRun* run);

}  // namespace pixdump::pack

#endif
