// The sink of the library's list API: it keeps every picture in an
// IMAGELIST, item k the picture of index entry k (skipped ones 0 x 0
// without buffers), each with its indices and mask.
#ifndef PICPAIR8_IMAGE_LIST_SINK_H
#define PICPAIR8_IMAGE_LIST_SINK_H

#include "picpair8/pair_driver.h"

struct IMAGE_LIST_SINK : PICTURE_SINK {
    IMAGELIST* images = nullptr;

    explicit IMAGE_LIST_SINK(IMAGELIST* list) : images(list) {}
    // Sizes the list; on failure leaves it empty and returns the bytes the item array needed.
    uint64_t begin(uint32_t count) override;
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override;
};

// The list builders of both pairs: every TABFILE entry through the sink.
// Returns the number of pictures with errors, or 1 when the item array
// cannot be allocated (list left empty).
int read_pair_images(IMAGELIST* images, uint32_t* readcount, const TABFILE* tabf, const DATFILE* datf,
                     const PAIR_FORMAT& format, int verbose);

#endif
