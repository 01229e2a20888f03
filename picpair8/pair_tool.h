// The entry point shared by the programs that extract every picture of an
// 8bpp pair: banner, usage, palette, the pair driver, one BMP per picture.
#ifndef PICPAIR8_PAIR_TOOL_H
#define PICPAIR8_PAIR_TOOL_H

#include "common/bmp.h"
#include "picpair8/picpair8.h"

struct PAIR_TOOL {
    const char* banner;     // first line of the console output
    const char* program;    // the name in the usage text
    const char* pixel_ext;  // extension of the pixel file: ".dat", ".jty"
    int (*driver)(IMAGELIST* images, const char* pixfname, const char* tabfname, int verbose);
};

// Runs the program and returns its exit code: 0 done, 1 too few arguments,
// 11/12/19 palette, or the driver's 11/19/21/29. A BMP file that cannot be
// written ends the program with exit code 1.
int run_pair_tool(int argc, char** argv, const PAIR_TOOL& tool);

// Writes every picture of non-zero size as pic<number>.bmp; skipped pictures
// leave gaps in the numbering.
void write_image_list(const IMAGELIST* images, const unsigned char* palette);

// Writes item picnum of the list when it has pixels.
void write_listed_picture(BMP_BUFFER& buffer, const IMAGELIST* images, uint32_t picnum, const unsigned char* palette);

#endif
