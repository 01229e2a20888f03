// The list builder and pair driver shared by every 8bpp pair: a TAB/DAT pair
// and a TAB/JTY pair differ only in the index entries, the name of the pixel
// file and a few words, which a PAIR_FORMAT describes.
#ifndef PICPAIR8_PAIR_DRIVER_H
#define PICPAIR8_PAIR_DRIVER_H

#include <cstdint>
#include <cstdio>
#include <new>

#include "common/console.h"
#include "picpair8/picpair8.h"

struct PAIR_WORDING {
    const char* pixel_file;   // the pixel file in stage and error lines: "DAT", "JTY"
    const char* offset_skip;  // the skip note for an offset outside the pixel file
    const char* count_words;  // after the declared count: " pictures with 8bpp", " pictures"
};

// Index is a loaded TAB record with count, filelength and items, whose
// items have offset, width and height.
template <class Index>
struct PAIR_FORMAT {
    int (*load_index)(Index*, const char*);
    void (*free_index)(Index*);
    uint32_t entry_size;       // bytes of one index entry
    uint32_t leading_entries;  // entries before picture 0, read and ignored
    PAIR_WORDING wording;
};

// One listed picture: skipped, or decoded and reported.
void decode_listed_picture(IMAGEITEM* item, uint32_t* readcount, uint32_t picnum, uint32_t offset, uint32_t width,
                           uint32_t height, const DATFILE* datf, const PAIR_WORDING& wording, int verbose,
                           uint32_t* skipnum, uint32_t* errnum);

// Shared by the pair drivers: the declared counts and the byte statistics.
void report_pixel_file_count(const DATFILE* datf, const PAIR_WORDING& wording);
void report_byte_statistics(uint32_t readcount, const DATFILE* datf, const PAIR_WORDING& wording);

template <class Items>
int read_pair_images(IMAGELIST* images, uint32_t* readcount, const Items& entries, int32_t count,
                     const DATFILE* datf, const PAIR_WORDING& wording, int verbose)
{
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    images->count = n;
    try {
        images->items.assign(n, IMAGEITEM{});
    } catch (const std::bad_alloc&) {
        if (verbose)
            printf(" Error - cannot allocate %lu bytes of memory.\n",
                   static_cast<unsigned long>(uint64_t{n} * sizeof(IMAGEITEM)));
        *images = IMAGELIST{};
        return 1;
    }
    uint32_t skipnum = 0;
    uint32_t errnum = 0;
    ConsoleProgress progress = console_progress_start(stdout);
    for (uint32_t picnum = 0; picnum < n; ++picnum) {
        const auto& entry = entries[picnum];
        decode_listed_picture(&images->items[picnum], readcount, picnum, entry.offset, entry.width, entry.height,
                              datf, wording, verbose, &skipnum, &errnum);
        if (verbose)
            console_progress_shown(progress, stdout);
    }
    if (verbose)
        printf("\rImages decoded, %lu skipped, %lu errors.\n", static_cast<unsigned long>(skipnum),
               static_cast<unsigned long>(errnum));
    return static_cast<int>(errnum);
}

template <class Index>
int create_images_pair_idx(IMAGELIST* images, const char* pixfname, const char* tabfname, int verbose,
                           const PAIR_FORMAT<Index>& format)
{
    const PAIR_WORDING& w = format.wording;
    Index tabf;
    DATFILE datf;
    if (verbose)
        printf("Reading TAB file ...");
    int result = format.load_index(&tabf, tabfname);
    if (result == 1) {
        if (verbose)
            printf("\nError - Cannot open TAB file: %s\n", tabfname);
        return 11;
    }
    if (result != 0) {
        if (verbose)
            printf("\nError - Loading TAB file %s returned fail code %d\n", tabfname, result);
        format.free_index(&tabf);
        return 19;
    }
    if (verbose)
        printf("Done.\nReading %s file ...", w.pixel_file);
    result = read_datfile_data(&datf, pixfname);
    if (result == 1) {
        if (verbose)
            printf("\nError - Cannot open %s file: %s\n", w.pixel_file, pixfname);
        format.free_index(&tabf);
        return 21;
    }
    if (result != 0) {
        if (verbose)
            printf("\nError - Loading %s file %s returned fail code %d\n", w.pixel_file, pixfname, result);
        format.free_index(&tabf);
        free_datfile_data(&datf);
        return 29;
    }
    if (verbose) {
        printf("Done.\n");
        printf("\n");
        printf("The TAB file informs of %lu pictures.\n", static_cast<unsigned long>(uint32_t(tabf.count)));
        const uint64_t whole = (uint64_t(uint32_t(tabf.count)) + format.leading_entries) * format.entry_size;
        if (tabf.filelength != whole) {
            printf("Warning - the TAB file contains incomplete entry at end.\n");
            printf(" The truncated entry will be skipped.\n");
        }
        report_pixel_file_count(&datf, w);
        printf("Decoding images ...");
    }
    // The pixel file's 2-byte header counts as processed.
    uint32_t readcount = 2;
    read_pair_images(images, &readcount, tabf.items, tabf.count, &datf, w, verbose);
    if (verbose)
        report_byte_statistics(readcount, &datf, w);
    format.free_index(&tabf);
    free_datfile_data(&datf);
    return 0;
}

#endif
