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

void forget_batch(OutputBatch* batch)
{
    // Out of the handler's reach before the nodes go.
    OutputBatch::Node* node = batch->head.exchange(nullptr);
    while (node != nullptr) {
        OutputBatch::Node* next = node->next;
        delete node;
        node = next;
    }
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
