// The 4bpp encoder, the exact inverse of decode4.h: what `pixdump pack`
// builds a 4bpp pair's pictures with.
#ifndef PIXDUMP4_ENCODE4_H
#define PIXDUMP4_ENCODE4_H

#include "common/encoded_picture.h"

namespace pixfmt {

// The 4bpp planar encoding: 5-byte chunks of 8 pixels (mask, planes 0-3),
// most significant bit leftmost, opaque indices 0-15. A width that is no
// multiple of 8 is raised to the next one with transparent pixels, as the
// decoder raises the TAB's width. `transparent_noise` sets plane bits under
// transparent pixels, which the decoder must ignore. Appends to *out.
EncodeResult append_4bpp(const Picture& picture, bool transparent_noise, Bytes* out);

}  // namespace pixfmt

#endif
