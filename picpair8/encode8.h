// The 8bpp encoder, the exact inverse of decode8.h: what `pixdump pack`
// builds a TAB/DAT or TAB/JTY pair's pictures with.
#ifndef PICPAIR8_ENCODE8_H
#define PICPAIR8_ENCODE8_H

#include "common/encoded_picture.h"

namespace pixfmt {

// The 8bpp run-length encoding: skips for inner transparent spans (at most 128
// a byte), runs of at most 127 pixels, 0x00 after every row; trailing
// transparent pixels of a row are left to the end of row. No run reaches
// past the row's last pixel, so the decoder never meets the right edge.
// Appends to *out.
EncodeResult append_8bpp(const Picture& picture, Bytes* out);

}  // namespace pixfmt

#endif
