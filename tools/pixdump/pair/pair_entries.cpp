#include "tools/pixdump/pair/pair_entries.h"

pixdump::EntriesResult run_pair_entries(pixdump::OpenedPair* pair, EntrySink& sink)
{
    return pixdump::pair_kind(pair->kind).walk(pair, sink);
}
