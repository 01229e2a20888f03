// The stop signals (SIGINT, SIGTERM, SIGHUP): the handler takes away every
// file in progress that is still the one this run made, says the program's
// message, and ends the run with the signal.
#include <atomic>
#include <csignal>

#include "common/output_file.h"
#include "common/output_pending.h"
#include "common/output_sys.h"

namespace output_internal {

namespace {

// Descriptors a stop signal looks through for a file whose create it cut off.
constexpr int kDescriptorsSearched = 4096;
// About a tenth of a second of loads; the wait is only this long when the
// handler interrupted a thread of its own between the two steps (and that
// thread's file is then known by its descriptor).
constexpr long kCreateWaitLoads = 50000000;
// What the stop signal says, when the program asked for it.
std::atomic<const char*> g_stop_message{nullptr};

// A name whose exclusive create a signal cut off (the open may have made
// the file, its descriptor not yet known): ours if one of this process's
// descriptors leads to the file under it, someone else's (the create failed)
// if none does. Looked for only when a stop signal comes, so it may be slow.
void remove_if_open_here(const char* name)
{
    if (!kOwnerCheck)
        return;  // no inode to know it by: left, rather than remove another's
    FileStat there;
    if (sys_lstat(name, &there) != 0)
        return;
    for (int fd = 0; fd < kDescriptorsSearched; ++fd) {
        FileStat open_here;
        if (sys_fstat(fd, &open_here) == 0 && same_file(open_here, there, false)) {
            sys_unlink(name);
            return;
        }
    }
}

extern "C" void remove_pending_and_reraise(int sig)
{
    g_stopping.store(true);
    for (long i = 0; i < kCreateWaitLoads && g_creating.load() != 0; ++i) {
    }
    for (PendingSlot& slot : g_pending) {
        const char* name = slot.name.load();
        const int file = slot.file.load();
        if (name == nullptr)
            continue;
        FileStat made;
        if (file == kClosed)
            remove_if_ours(name, slot.made, true);
        else if (file == kCreating)
            remove_if_open_here(name);
        else if (file > kNoFile && sys_fstat(descriptor_of(file), &made) == 0)
            remove_if_ours(name, made, false);
    }
    for (std::atomic<OutputBatch*>& slot : g_batches) {
        const OutputBatch* batch = slot.load();
        if (batch == nullptr)
            continue;
        for (const OutputBatch::Node* node = batch->head.load(); node != nullptr; node = node->next)
            remove_if_ours(node->name.c_str(), node->made, true);
    }
    if (const char* message = g_stop_message.exchange(nullptr)) {
        size_t length = 0;
        while (message[length] != '\0')
            ++length;
        for (size_t at = 0; at < length;) {
            const long put = sys_write(2, message + at, length - at);
            if (put <= 0)
                break;
            at += size_t(put);
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void install_cleanup_handlers()
{
    // Once per process, however many threads write files: a static's
    // initialization runs once, and every other caller waits for it, so
    // that no file is made before the handlers are in place.
    static const bool installed = [] {
        for (int sig : kCleanupSignals) {
            // A signal the caller ignores (a run under nohup) stays ignored.
            void (*previous)(int) = signal(sig, remove_pending_and_reraise);
            if (previous == SIG_IGN)
                signal(sig, SIG_IGN);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace output_internal

void output_say_on_stop(const char* message)
{
    output_internal::install_cleanup_handlers();
    output_internal::g_stop_message.store(message);
}
