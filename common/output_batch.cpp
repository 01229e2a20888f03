// Files that belong together: a batch of files made under their final names
// that stand or fall together, and several outputs committed at once.
#include <new>

#include "common/output_file.h"
#include "common/output_internal.h"
#include "common/output_pending.h"
#include "common/output_sys.h"

namespace output_internal {

bool add_to_batch(OutputBatch* batch, const std::string& name, int fd)
{
    OutputBatch::Node* node = new (std::nothrow) OutputBatch::Node;
    if (node == nullptr)
        return false;
    try {
        node->name = name;
    } catch (const std::bad_alloc&) {
        delete node;
        return false;
    }
    if (sys_fstat(fd, &node->made) != 0) {
        delete node;
        return false;
    }
    node->next = batch->head.load();
    while (!batch->head.compare_exchange_weak(node->next, node)) {
    }
    return true;
}

namespace {

// Nodes already out of the batch (head exchanged first). A stop signal's
// handler that began before the exchange may be walking them on another
// thread: once one has begun, they are left for the run's end, which is
// near; before, the handler cannot reach them (it sets g_stopping, then
// looks at the heads).
void delete_nodes(OutputBatch::Node* node)
{
    if (g_stopping.load())
        return;
    while (node != nullptr) {
        OutputBatch::Node* next = node->next;
        delete node;
        node = next;
    }
}

void forget_batch(OutputBatch* batch)
{
    // Out of the handler's reach before the nodes go.
    delete_nodes(batch->head.exchange(nullptr));
}

}  // namespace

}  // namespace output_internal

using namespace output_internal;

OutputBatch::OutputBatch()
{
    for (int i = 0; i < kBatchSlots; ++i) {
        OutputBatch* expected = nullptr;
        if (g_batches[i].compare_exchange_strong(expected, this)) {
            slot = i;
            break;
        }
    }
}

OutputBatch::~OutputBatch()
{
    output_batch_drop(this);
    if (slot >= 0)
        g_batches[slot].store(nullptr);
}

void output_batch_keep(OutputBatch* batch)
{
    forget_batch(batch);
}

void output_batch_drop(OutputBatch* batch)
{
    for (const OutputBatch::Node* node = batch->head.load(); node != nullptr; node = node->next)
        remove_if_ours(node->name.c_str(), node->made, true);
    forget_batch(batch);
}

int output_commit_and_keep(OutputFile* out, OutputBatch* batch)
{
    const int closed = close_output(out);
    if (closed != OUTPUT_OK)
        return unless_stopping(closed);
    // A stop signal between the mark's placing and the keeping would take
    // away the batch's files under a mark that says they are there. On this
    // thread the signal waits until both are done; on another, the handler
    // waits for the step as for a create (g_creating), and a step that finds
    // the run stopping places nothing.
    const SignalHold hold = hold_cleanup_signals();
    ++g_creating;
    int result = OUTPUT_STOPPED;
    OutputBatch::Node* kept = nullptr;
    if (!g_stopping.load()) {
        result = place_output(out, OutputSystem{});
        if (result == OUTPUT_OK)
            kept = batch->head.exchange(nullptr);
    }
    --g_creating;
    release_cleanup_signals(hold);
    if (result == OUTPUT_STOPPED)
        output_abandon(out);
    delete_nodes(kept);
    return unless_stopping(result);
}

int output_commit_together(OutputFile* const outputs[], size_t count, size_t* failed)
{
    for (size_t i = 0; i < count; ++i) {
        const int closed = close_output(outputs[i]);
        if (closed != OUTPUT_OK) {
            for (size_t k = 0; k < count; ++k)
                output_abandon(outputs[k]);
            if (failed != nullptr)
                *failed = i;
            return unless_stopping(closed);
        }
    }
    // A stop signal between two renames would leave the first file new and
    // the second old: the renames run with those signals held, and one that
    // came meanwhile ends the run after them.
    const SignalHold hold = hold_cleanup_signals();
    int result = OUTPUT_OK;
    for (size_t i = 0; i < count && result == OUTPUT_OK; ++i) {
        result = place_output(outputs[i], OutputSystem{});
        if (result != OUTPUT_OK) {
            for (size_t k = i + 1; k < count; ++k)
                output_abandon(outputs[k]);
            // Names the set took a moment ago, none of them there before, go
            // again: a set is not left half new.
            for (size_t k = 0; k < i; ++k)
                if (outputs[k]->mode == OUTPUT_NEW && !outputs[k]->through)
                    sys_unlink(outputs[k]->target.c_str());
            if (failed != nullptr)
                *failed = i;
        }
    }
    release_cleanup_signals(hold);
    return unless_stopping(result);
}
