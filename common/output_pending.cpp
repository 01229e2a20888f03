/*
 * Keeps the process-wide table through which a stop signal finds unfinished files: threads claim
 * and free slots without a lock, and a removal first checks, where inodes exist, that the name
 * still leads to the file made.
 */
#include "common/output_pending.h"

namespace output_internal {

PendingSlot g_pending[kPendingSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");
std::atomic<OutputBatch*> g_batches[kBatchSlots];
std::atomic<bool> g_stopping{false};
std::atomic<int> g_creating{0};

int register_pending(const char* name)
{
    for (int i = 0; i < kPendingSlots; ++i) {
        const char* expected = nullptr;
        // The relaxed load only skips taken slots cheaply; when two threads see the same free
        // slot, the exchange lets one win and the other tries the next.
        if (g_pending[i].name.load(std::memory_order_relaxed) == nullptr &&
            g_pending[i].name.compare_exchange_strong(expected, name))
            return i;
    }
    return -1;
}

void unregister_pending(OutputFile* out)
{
    if (out->slot >= 0) {
        // The name goes last: once it is null another thread may claim the slot, and a later store
        // to `file` would wipe that thread's state.
        g_pending[out->slot].file.store(kNoFile);
        g_pending[out->slot].name.store(nullptr);
    }
    out->slot = -1;
}

void remove_if_ours(const char* name, const FileStat& made, bool closed)
{
    if (kOwnerCheck) {
        FileStat now;
        if (sys_lstat(name, &now) != 0 || !same_file(now, made, closed))
            return;
    }
    sys_unlink(name);
}

}  // namespace output_internal
