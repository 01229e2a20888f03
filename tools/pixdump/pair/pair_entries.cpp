/*
 * Sends a pair's entries to the sink through its kind's own walk.
 */
#include "tools/pixdump/pair/pair_entries.h"

namespace pixdump {

EntriesResult run_pair_entries(OpenedPair* pair, EntrySink& sink)
{
    return pair_kind(pair->kind).walk(pair, sink);
}

}  // namespace pixdump
