// The one driver of every 8bpp pair: it loads the index and the pixel file,
// reports what they declare, decodes the pictures one at a time into one
// reused buffer and hands each to a sink (common/picture_sink.h), then
// reports the byte statistics.
// The sink decides what becomes of a picture: the library's list API keeps
// them all (an IMAGELIST), the programs write each at once or keep the one
// they need.
//
// With verbose non-zero the driver prints the stage lines, a progress line
// per picture ("\rPreparing picture%6lu from %06lx, %ux%u...") with its note
// when it is skipped or damaged, the summary and the statistics; with
// verbose 0 it prints nothing at all, and every result and count is the
// same. A sink prints nothing unless it means to add to those lines.
//
// A use, writing every picture's indices somewhere:
//
//   struct Saver : PICTURE_SINK {
//       int want(const PAIR_ENTRY&) override { return PICTURE_DECODE | PICTURE_INDICES; }
//       void take(const PAIR_ENTRY& e, const ENTRY_PICTURE* p) override
//       {
//           if (p != nullptr)
//               save(e.number, p->width, p->height, p->indices);
//       }
//   } saver;
//   PAIR_SUMMARY summary;
//   const int result = run_pair_driver(kDatPair, "a.dat", "a.tab", 0, saver, &summary);
#ifndef PICPAIR8_PAIR_DRIVER_H
#define PICPAIR8_PAIR_DRIVER_H

#include <cstdint>

#include "common/console.h"
#include "common/picture_sink.h"
#include "picpair8/pair_format.h"
#include "picpair8/picpair8.h"
#include "picpair8/stretch_index.h"

struct PAIR_SUMMARY {
    uint32_t count = 0;      // pictures in the index
    uint32_t skipnum = 0;    // skipped for their offset or size
    uint32_t errnum = 0;     // decoded with a leak or truncated, or without memory for their buffers
    uint32_t readcount = 0;  // bytes consumed, added up (32-bit), the pixel file's 2-byte header included
};

// Loads `tabfname` as the index and `pixfname` as the pixel file of
// `format`, and hands every picture to `sink`. Returns:
//   0 done (pictures skipped or damaged included); *summary filled
//   11 the index cannot be opened   19 it failed to load otherwise
//   21 the pixel file cannot be opened   29 it failed to load otherwise
// On a failure the sink is not called at all.
int run_pair_driver(const PAIR_FORMAT& format, const char* pixfname, const char* tabfname, int verbose,
                    PICTURE_SINK& sink, PAIR_SUMMARY* summary);

// " Error - cannot allocate %lu bytes of memory.\n"
void report_no_memory(uint64_t bytes);

// One pass over the pictures of a loaded pair, for drivers whose entries
// come from elsewhere (the list API's TABFILE): start, one call per
// picture in index order, finish. `tab_length` sizes the stretch index.
struct PAIR_PASS {
    const PAIR_FORMAT* format = nullptr;
    const DATFILE* datf = nullptr;
    PICTURE_SINK* sink = nullptr;
    int verbose = 0;
    bool started = false;  // false when the sink could not begin
    PAIR_SUMMARY* summary = nullptr;
    STRETCH_INDEX stretches;
    IMAGEITEM image;
    ConsoleProgress progress;
};

// Begins the pass (the sink's begin); false when the sink could not begin,
// and the pass then takes no pictures.
bool start_pair_pass(PAIR_PASS* pass, const PAIR_FORMAT& format, const DATFILE* datf, uint64_t tab_length,
                     uint32_t count, int verbose, PICTURE_SINK& sink, PAIR_SUMMARY* summary);
void pass_pair_picture(PAIR_PASS* pass, uint32_t picnum, const TABFILE_ITEM& entry);
// "\rImages decoded, %lu skipped, %lu errors.\n" when the pass started.
void finish_pair_pass(PAIR_PASS* pass);

#endif
