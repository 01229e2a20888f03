// The formats extract writes pictures in and pack reads them back from, one
// row each: everything that differs between them is in the row, so that
// the code that writes or reads a picture file asks the row, not the name.
#ifndef PIXDUMP_PICTURE_FORMAT_H
#define PIXDUMP_PICTURE_FORMAT_H

#include <string>

#include "common/picture_sink.h"
#include "formats/edited_picture.h"

namespace pixdump {

enum class PictureFormat {
    Png = 0,  // picNNNN.png, with picNNNN.mask.png where a picture has see-through pixels; the default
    Bmp = 1,  // picNNNN.bmp, 8-bit, as the classic tools write them
};

struct PictureFormatRow {
    PictureFormat format;
    const char* name;       // --format's value, and the manifest's "pictures"
    const char* extension;  // of the picture files: ".png"
    // Encoded by the encoder threads ahead of the writers (PNG); else built
    // by the writer into the job's buffer as it writes (BMP).
    bool encoded_ahead;
    // The processors from which an extraction with threads uses two
    // writers, the creating and the filling one (encode_pool.h).
    unsigned two_writers_from;
    // The file says which index is see-through, and the manifest records
    // it ("transparent"); a BMP file holds the indices alone, as the
    // classic tools write it (a mask beside it where one is needed).
    bool keeps_transparency;
    // Its colours are the palette's scaled to 8 bits (--full-range chooses
    // how); BMP files hold the palette file's 6-bit values as they are.
    bool scaled_palette;
    // A picture of no pixels (an empty 4bpp entry) still gets a file, as
    // the classic tools write one.
    bool writes_empty;
    pixfmt::EditedFileKind reads_as;  // how pack reads a file of it back
    // The mask extract asks the decoders for (common/picture_sink.h): a PNG
    // file marks every transparent pixel (PICTURE_MASK); a BMP file shows
    // one as a drawn pixel of the background index, and needs the mask
    // only where the picture draws that index (PICTURE_AMBIGUOUS_MASK).
    int mask_wanted;
};

// The row of `format`.
const PictureFormatRow& picture_format(PictureFormat format);

// The format `name` names ("png", "bmp", as --format and the manifest
// write them).
//   true named, *format set; false any other name (*format untouched)
bool picture_format_named(const std::string& name, PictureFormat* format);

}  // namespace pixdump

#endif
