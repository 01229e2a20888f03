#include "picpair8/pair_driver.h"

namespace {

const PAIR_FORMAT<TABFILE> kDatTabFormat = {
    read_tabfile_data,
    free_tabfile_data,
    6,
    1,
    {"DAT", " Skipped - Picture offset out of DAT filesize.\n", " pictures with 8bpp"},
};

}  // namespace

void decode_listed_picture(IMAGEITEM* item, uint32_t* readcount, uint32_t picnum, uint32_t offset, uint32_t width,
                           uint32_t height, const DATFILE* datf, const PAIR_WORDING& wording, int verbose,
                           uint32_t* skipnum, uint32_t* errnum)
{
    *item = IMAGEITEM{};
    if (verbose)
        printf("\rPreparing picture%6lu from %06lx, %ux%u...", static_cast<unsigned long>(picnum),
               static_cast<unsigned long>(offset), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The offset test comes first, so a bad offset with a zero size is counted once.
    if (offset >= datf->filelength) {
        if (verbose)
            printf("%s", wording.offset_skip);
        ++*skipnum;
        return;
    }
    if (uint64_t{width} * height == 0) {
        if (verbose)
            printf(" Skipped - Picture dimensions are invalid.\n");
        ++*skipnum;
        return;
    }
    uint32_t readedsize = 0;
    const int result = read_dat_image_idx(item, &readedsize, datf, offset, width, height);
    *readcount += readedsize;
    if (result == DECODE_NO_MEMORY)
        return;
    if (result & DECODE_LEAK) {
        if (verbose)
            printf(" Error - colour leak out of picture size.\n");
        ++*errnum;
    } else if (result & DECODE_TRUNCATED) {
        if (verbose)
            printf(" Error - end of DAT buffer, picture truncated.\n");
        ++*errnum;
    }
}

void report_pixel_file_count(const DATFILE* datf, const PAIR_WORDING& wording)
{
    if (datf->count == -1) {
        printf("The %s file informs of 4bpp content.\n", wording.pixel_file);
        printf("Warning - this is 8bpp extractor!\n");
    } else {
        printf("The %s file informs of %ld%s.\n", wording.pixel_file, static_cast<long>(datf->count),
               wording.count_words);
    }
}

void report_byte_statistics(uint32_t readcount, const DATFILE* datf, const PAIR_WORDING& wording)
{
    printf("Done.\n");
    printf("Processed %lu of %lu bytes of %s file.\n", static_cast<unsigned long>(readcount),
           static_cast<unsigned long>(datf->filelength), wording.pixel_file);
    const int32_t rest = static_cast<int32_t>(datf->filelength - readcount);
    if (rest >= 0)
        printf("Bytes skipped: %lld\n", static_cast<long long>(rest));
    else
        printf("Bytes overlapping: %lld\n", -static_cast<long long>(rest));
}

int read_dattab_images(IMAGELIST* images, uint32_t* readcount, const TABFILE* tabf, const DATFILE* datf,
                       int verbose)
{
    return read_pair_images(images, readcount, tabf->items, tabf->count, datf, kDatTabFormat.wording, verbose);
}

void free_dattab_images(IMAGELIST* images)
{
    *images = IMAGELIST{};
}

int create_images_dattab_idx(IMAGELIST* images, const char* datfname, const char* tabfname, int verbose)
{
    return create_images_pair_idx(images, datfname, tabfname, verbose, kDatTabFormat);
}
