// A picture as it comes back from an editor to be packed: the palette
// indices of an indexed PNG file (any bit depth) or an 8-bit BMP file, and
// which of its pixels are transparent.
//   PNG: the pixels whose palette entry tRNS makes fully transparent, and,
//        with a mask file, also those the mask marks.
//   BMP: the pixels of the index the caller names (0 for 8bpp pictures, 255
//        for 4bpp ones), or, with a mask file, those the mask marks alone.
// A mask file is a grey PNG of the picture's size, white transparent, black
// drawn. The file's colours are not used: the game's palette gives them.
#ifndef FORMATS_EDITED_PICTURE_H
#define FORMATS_EDITED_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/picture_image.h"
#include "common/encoded_picture.h"

namespace pixfmt {

// Result codes of read_edited_picture. Each names what is wrong with the file.
enum class EditedPictureResult {
    Ok = 0,
    Unreadable = 1,         // the PNG or BMP reader refused the file (fault.detail: its result code)
    PartlyTransparent = 2,  // a pixel uses a palette entry that is neither opaque nor fully transparent
    IndexTooHigh = 3,       // an opaque pixel's index is above the rules' max_index
    MaskUnreadable = 4,     // the mask reader refused the mask file, or it holds grey levels
                            // (fault.detail: its result code)
    MaskSize = 5,           // the mask is not the picture's width and height
    NoMemory = 6,
};

enum EditedFileKind : int {
    EDITED_PNG = 0,
    EDITED_BMP = 1,
};

struct EditedPictureRules {
    ReadLimits limits;         // the largest picture (and mask) read
    unsigned max_index = 255;  // the highest index an opaque pixel may have: 15 for 4bpp pictures
    int bmp_transparent = 0;   // the index a BMP file without a mask leaves transparent; -1 none
};

// What a refusal is about, for its message.
struct EditedPictureFault {
    int detail = 0;                  // the reader's PngReadResult or BmpReadResult, as a number (with
                                     // EditedPictureResult::Unreadable, EditedPictureResult::MaskUnreadable)
    uint32_t x = 0, y = 0;           // the first pixel at fault, from the top left
    unsigned index = 0;              // its index
    unsigned opacity = 0;            // its palette entry's tRNS value (EditedPictureResult::PartlyTransparent)
    uint32_t width = 0, height = 0;  // the mask's size, and the picture's (EditedPictureResult::MaskSize)
    uint32_t picture_width = 0, picture_height = 0;
};

// Reads the picture from `file` (`file_size` bytes, of EditedFileKind
// `kind`) and its mask from `mask` (`mask_size` bytes; null: no mask file).
// On EditedPictureResult::Ok `picture` holds it (index 0 under transparent pixels) and
// `palette`, when given, the file's colours (0 past those it defines); on
// any other result `picture` is left empty and `fault` says what is wrong.
// Returns an EditedPictureResult.
EditedPictureResult read_edited_picture(const unsigned char* file, size_t file_size, int kind,
                                        const unsigned char* mask, size_t mask_size, const EditedPictureRules& rules,
                                        Picture* picture, EditedPictureFault* fault, Rgb256* palette = nullptr);

// What an edited file gives when the pair's colours are known: its indices,
// where they can be packed as they are (an indexed file whose drawn pixels
// have the colours the pair's palette gives their indices), or else its
// colours as a viewer shows them, to be matched to the palette
// (formats/colour_match.h): an indexed file whose palette an editor
// rewrote, sorted or trimmed, or a true-colour or grey one (PNG of any
// colour type; BMP of 24 or 32 bits).
enum class EditedForm {
    Indices,  // `picture` holds them, as read_edited_picture gives them
    Colours,  // `colours` holds them; alpha 0 where the file or its mask leaves a pixel transparent
};

struct EditedFile {
    EditedForm form = EditedForm::Indices;
    Picture picture;
    RgbaImage colours;
};

// read_edited_picture, told the colours the pair's palette gives each index
// in the file extract wrote (`pair_colours`; null: not known, and then
// every file is read as read_edited_picture reads it). With
// `colours_for_partial_alpha`, an indexed file whose drawn pixels use a
// partly transparent entry gives its colours too, for the matcher to decide
// each pixel; without, it is refused as EditedPictureResult::PartlyTransparent. Returns
// an EditedPictureResult; on any but EditedPictureResult::Ok *file is left empty.
EditedPictureResult read_edited_file(const unsigned char* file, size_t file_size, int kind, const unsigned char* mask,
                                     size_t mask_size, const EditedPictureRules& rules, const Rgb256* pair_colours,
                                     bool colours_for_partial_alpha, EditedFile* out, EditedPictureFault* fault);

// A phrase for a message about the file (or, for the Mask results, the mask
// file): "pixel (3, 4) is opaque with index 17; these pictures draw indices
// 0 to 15".
std::string edited_picture_fault_text(EditedPictureResult result, int kind, const EditedPictureFault& fault,
                                      const EditedPictureRules& rules);

}  // namespace pixfmt

#endif
