/*
 * Loads a TAB index through the shared index reader and resets it.
 */
#include "picpair8/pair_index.h"
#include "picpair8/picpair8.h"

int read_tabfile_data(TABFILE* tabf, const char* srcfname)
{
    return read_index_items(tabf, srcfname, kDatPair);
}

void free_tabfile_data(TABFILE* tabf)
{
    *tabf = TABFILE{};
}
