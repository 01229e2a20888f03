/*
 * Gathers decoded pictures into a list whose positions match the index entries. The pictures come
 * either from tables already in memory or from two named files. In both cases the pair driver has
 * the sink size the list first, then hands over one entry at a time, and the sink takes the pixel
 * buffers by move.
 */
#include <algorithm>
#include <utility>

#include "common/checked_size.h"
#include "picpair8/image_list_sink.h"

uint64_t IMAGE_LIST_SINK::begin(uint32_t count)
{
    images->count = count;
    if (!resize_checked(images->items, count)) {
        *images = IMAGELIST{};
        return uint64_t{count} * sizeof(IMAGEITEM);
    }
    return 0;
}

void IMAGE_LIST_SINK::take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture)
{
    IMAGEITEM& item = images->items[entry.number];
    // Reset first, so an entry that brings no picture does not keep what the slot held before.
    item = IMAGEITEM{};
    // A picture without memory keeps its size and no buffers.
    if (entry.status == entry::Status::NoMemory) {
        item.width = uint32_t(entry.width);
        item.height = uint32_t(entry.height);
    }
    if (picture == nullptr)
        return;
    // The buffers move into the list: the driver sizes new ones for the next picture.
    item.width = picture->width;
    item.height = picture->height;
    item.data = std::move(*picture->indices_buffer);
    item.alpha = std::move(*picture->mask_buffer);
    *picture->indices_buffer = ByteBuffer();
    *picture->mask_buffer = ByteBuffer();
}

int read_pair_images(IMAGELIST* images, uint32_t* readcount, const TABFILE* tabf, const DATFILE* datf,
                     const PAIR_FORMAT& format, int verbose)
{
    // A record whose count exceeds its items is read no further than they go.
    const uint32_t count =
        uint32_t(std::min<uint64_t>(tabf->count > 0 ? uint32_t(tabf->count) : 0, tabf->items.size()));
    IMAGE_LIST_SINK sink(images);
    PAIR_SUMMARY summary;
    // The caller's total is carried in and each picture's bytes are added to it; when the list
    // cannot be sized, *readcount stays as it was.
    summary.readcount = *readcount;
    PAIR_PASS pass;
    if (!start_pair_pass(&pass, format, datf, tabf->filelength, count, verbose, sink, &summary))
        return 1;
    for (uint32_t picnum = 0; picnum < count; ++picnum)
        pass_pair_picture(&pass, picnum, tabf->items[picnum]);
    finish_pair_pass(&pass);
    *readcount = summary.readcount;
    return static_cast<int>(summary.errnum);
}

int read_dattab_images(IMAGELIST* images, uint32_t* readcount, const TABFILE* tabf, const DATFILE* datf, int verbose)
{
    return read_pair_images(images, readcount, tabf, datf, kDatPair, verbose);
}

void free_dattab_images(IMAGELIST* images)
{
    *images = IMAGELIST{};
}

int create_images_dattab_idx(IMAGELIST* images, const char* datfname, const char* tabfname, int verbose)
{
    IMAGE_LIST_SINK sink(images);
    PAIR_SUMMARY summary;
    // Gives 0 once both files are loaded; picture errors are counted only in this local summary
    // and, when verbose, printed.
    return run_pair_driver(kDatPair, datfname, tabfname, verbose, sink, &summary);
}
