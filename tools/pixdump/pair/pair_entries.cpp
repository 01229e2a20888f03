/*
 * Drives an opened pair through the decoder its kind calls for, with the same sink receiving the
 * entries either way, so callers need not tell the kinds apart.
 */
#include "tools/pixdump/pair/pair_entries.h"

#include "picpair8/pair_driver.h"
#include "picpair8/pair_format.h"
#include "tools/pixdump4/walk4.h"

using pixdump::OpenedPair;

namespace {

pixdump::EntriesResult run_8bpp(OpenedPair* pair, ENTRY_SINK& sink)
{
    const PAIR_FORMAT& format = pair->kind == PAIR_KIND_JTY ? kJtyPair : kDatPair;
    PAIR_SUMMARY summary;
    PAIR_PASS pass;
    // The pass is finished only if it started; entries go in by rising number, which gives the
    // sink TAB order.
    if (start_pair_pass(&pass, format, &pair->dat, pair->index.filelength, pair->count, 0, sink, &summary)) {
        for (uint32_t picnum = 0; picnum < pair->count; ++picnum)
            pass_pair_picture(&pass, picnum, pair_index_entry(pair->index, picnum));
        finish_pair_pass(&pass);
    }
    return pixdump::EntriesResult::Done;
}

pixdump::EntriesResult run_4bpp(OpenedPair* pair, ENTRY_SINK& sink)
{
    uint32_t total = 0;
    // The narrowing cast holds because opening a 4bpp pair refuses files above INT32_MAX bytes.
    const int end = walk_tab_4bpp_in_memory(pair->tab_bytes.data(), pair->tab_bytes.size(), pair->dat_bytes.data(),
                                            int32_t(pair->dat_bytes.size()), sink, &total, 0);
    // Only lack of memory counts as a failure; a walk that ends before the TAB does is still Done.
    return end == WALK4_NO_MEMORY ? pixdump::EntriesResult::NoMemory : pixdump::EntriesResult::Done;
}

}  // namespace

// The pair must be opened first: a kind still unknown would be run as 8bpp.
pixdump::EntriesResult run_pair_entries(OpenedPair* pair, ENTRY_SINK& sink)
{
    if (pair->kind == PAIR_KIND_4BPP)
        return run_4bpp(pair, sink);
    return run_8bpp(pair, sink);
}
