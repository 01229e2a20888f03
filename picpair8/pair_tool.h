// The entry point shared by the programs that extract every picture of an
// 8bpp pair: banner, usage, palette, the pair driver with a sink that
// writes each picture's BMP file as soon as it is decoded.
#ifndef PICPAIR8_PAIR_TOOL_H
#define PICPAIR8_PAIR_TOOL_H

#include <string>

#include "common/bmp.h"
#include "picpair8/pair_driver.h"

struct PAIR_TOOL {
    const char* banner;   // first line of the console output
    const char* program;  // the name in the usage text
    const PAIR_FORMAT* format;
};

// Runs the program and returns its exit code: 0 done, 1 too few arguments,
// a BMP file that cannot be written or a picture without memory, 11/12/19
// palette, or the driver's 11/19/21/29.
int run_pair_tool(int argc, char** argv, const PAIR_TOOL& tool);

// Writes a decoded picture (its indices) as pic<picnum>.bmp through
// `buffer`; a picture without area or indices writes nothing and gives
// BMP_OK. Returns a BmpResult; prints " Error - cannot allocate ..." for
// BMP_NO_MEMORY and nothing otherwise.
int write_picture_file(BMP_BUFFER& buffer, uint32_t picnum, const ENTRY_PICTURE& picture, const unsigned char* palette);

// The sink of the programs that write every picture: each BMP file as soon
// as its picture is decoded, from one reused buffer into which the decoder
// writes the pixel rows directly. The first file that cannot be written
// ends the writing (the pictures after it are still decoded and reported)
// and is reported by finish_writing.
struct BMP_WRITER_SINK : PICTURE_SINK {
    const unsigned char* palette = nullptr;
    BMP_BUFFER buffer;
    int failure = BMP_OK;     // of the first file that could not be written
    std::string failed_name;  // its name
    uint32_t no_memory = 0;   // pictures without memory for their buffers or their file

    explicit BMP_WRITER_SINK(const unsigned char* pal) : palette(pal) {}
    int want(const PAIR_ENTRY& entry) override;
    bool indices_raster(const PAIR_ENTRY& entry, uint32_t width, uint32_t height, PICTURE_RASTER* raster) override;
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override;
};

// Ends the writing stage after "Extracting images into bitmaps...": the
// failed file's message, or "completed.\n". Returns the exit code: 1 for a
// file that could not be written or a picture without memory, else 0.
int finish_writing(const BMP_WRITER_SINK& sink);

#endif
