// What a stop signal removes: the files being written, and the batches of
// files made under their final names, so that a signal that ends the run can
// remove them. The one piece of process-wide state of the output writer,
// because a signal handler can reach nothing else. A name is removed only
// while it leads to the file this run made.
#ifndef COMMON_OUTPUT_PENDING_H
#define COMMON_OUTPUT_PENDING_H

#include <atomic>
#include <string>

#include "common/output_file.h"
#include "common/output_sys.h"

namespace output_internal {

// A slot is all zero until it is used, so the table is constant-initialized
// and costs no memory until a file is made: its `file` is kNoFile, the open
// file's descriptor + 1 (descriptor_of gives it back), kClosed once closed,
// `made` then describing it, or kCreating while the name is created
// exclusively.
struct PendingSlot {
    std::atomic<const char*> name{nullptr};
    std::atomic<int> file{0};
    FileStat made{};
};
constexpr int kNoFile = 0;
constexpr int kClosed = -2;
constexpr int kCreating = -3;
constexpr int slot_file(int fd)
{
    return fd + 1;
}
constexpr int descriptor_of(int file)
{
    return file - 1;
}
// Several threads may write files at once (pixdump's game-folder mode runs
// one extraction a worker, each with its manifest open and its batch of
// pictures): slots are taken and given back atomically, and the tables hold
// enough for every worker.
constexpr int kPendingSlots = 4096;
extern PendingSlot g_pending[kPendingSlots];
constexpr int kBatchSlots = 256;
extern std::atomic<OutputBatch*> g_batches[kBatchSlots];
// Threads that make files while a signal ends the run: the handler sets
// g_stopping first, then waits (a bounded while) until no thread is between
// entering a name and its create returning, or placing the file that marks
// a batch complete (g_creating), so that no file is made after the handler
// has removed the names; a thread that finds g_stopping set makes no file,
// or removes the one it just made.
extern std::atomic<bool> g_stopping;
extern std::atomic<int> g_creating;

// Enters the name in the table (its descriptor follows once it is open):
// the slot, or -1 when more files are open at once than the table holds
// (no cleanup on a signal then).
int register_pending(const char* name);
// Takes out->slot out of the table.
void unregister_pending(OutputFile* out);

// Removes `name` if it still leads to the file `made` describes.
void remove_if_ours(const char* name, const FileStat& made, bool closed);

// Puts the stop signals' handler in place, once per process
// (output_signals.cpp).
void install_cleanup_handlers();

}  // namespace output_internal

// A file of a batch, as made, to know it again.
struct OutputBatch::Node {
    std::string name;
    output_internal::FileStat made;
    Node* next = nullptr;
};

#endif
