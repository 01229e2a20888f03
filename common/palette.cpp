#include "common/palette.h"

#include "common/load_stage.h"
#include "common/stdio_file.h"

int32_t read_palette_rgb(unsigned char* palette, const char* fname, uint32_t nColors)
{
    // Only a block read: a palette may come from a pipe.
    StdioFile file = open_input_stream(fname);
    if (!file)
        return LOAD_CANNOT_OPEN;
    const size_t wanted = size_t{nColors} * 3;
    const size_t got = fread(palette, 1, wanted, file.get());
    return got < wanted ? LOAD_PALETTE_SHORT : LOAD_OK;
}
