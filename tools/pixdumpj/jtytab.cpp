/*
 * Passes kJtyPair to the shared pair reader, decoder and driver, so the JTY functions hold no
 * parsing of their own.
 */
#include "picpair8/image_list_sink.h"
#include "picpair8/pair_index.h"
#include "tools/pixdumpj/pixdumpj.h"

int read_jtytabfile_data(JTYTABFILE* jtabf, const char* srcfname)
{
    return read_index_items(jtabf, srcfname, kJtyPair);
}

// Overwrites the whole record with a value-initialised one.
void free_jtytabfile_data(JTYTABFILE* jtabf)
{
    *jtabf = JTYTABFILE{};
}

int read_jtytab_images(IMAGELIST* images, uint32_t* readcount, const JTYTABFILE* jtabf, const DATFILE* jtyf,
                       int verbose)
{
    return read_pair_images(images, readcount, jtabf, jtyf, kJtyPair, verbose);
}

int create_images_jtytab_idx(IMAGELIST* images, const char* jtyfname, const char* tabfname, int verbose)
{
    // The summary is dropped on return; callers get only the result code and the list.
    IMAGE_LIST_SINK sink(images);
    PAIR_SUMMARY summary;
    return run_pair_driver(kJtyPair, jtyfname, tabfname, verbose, sink, &summary);
}
