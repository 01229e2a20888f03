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
    std::string manifest;   // the manifest it carries, as JSON text
    bool indexed = false;
    pixfmt::IndexedImage index;  // indexed
    pixfmt::RgbaImage rgba;      // otherwise
    pixfmt::MaskImage mask;      // with mask_path
    int transparent = -1;        // indexed: the one fully transparent entry, -1 for none
    bool simple = false;         // indexed: every entry opaque but `transparent`
};

struct SheetInput {
    bool active = false;
    std::vector<AtlasSheet> sheets;
    std::map<uint32_t, AtlasFrame> frames;  // by entry number
};

// Whether the input names atlas sheets: one SHEET.json, several, or a folder
// that holds them; the sheets' JSON is read, their manifests compared, and
// run->dir, run->manifest_path and the sheets set. A folder of sheets and
// of picture files or a pixdump.json, or several inputs that are not all
// sheets, are refused. Returns an exit code (program.h); PIXDUMP_EXIT_OK
// with run->sheets.active false when the input is no sheet.
int find_sheets(PackRun* run);

// The sheets' images (and masks) read, their frames checked against them,
// and a pixel drawn outside every frame refused; run->files lists the
// frames as the pictures of their entries. Returns an exit code.
int read_sheets(PackRun* run);

// Picture `number`'s frame cut out into `bytes` (and `mask`), `file`
// pointing at them, named for messages. Returns an exit code; a frame the
// sheets lack is reported.
int cut_frame(PackRun* run, uint32_t number, std::vector<unsigned char>* bytes, std::vector<unsigned char>* mask,
              PictureFile* file);

}  // namespace pixdump::pack

#endif
