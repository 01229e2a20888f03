#include "common/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <limits.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// ---- The system's calls, one shape on both systems ----

#ifdef _WIN32
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kThroughFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kDeviceFlags = _O_WRONLY | _O_BINARY;
constexpr int kFileMode = _S_IREAD | _S_IWRITE;
// Windows gives no inode to compare: a name in the table is removed as it is.
constexpr bool kOwnerCheck = false;
using FileStat = struct _stat64;
int sys_open(const char* name, int flags)
{
    return _open(name, flags, kFileMode);
}
int sys_close(int fd)
{
    return _close(fd);
}
int sys_unlink(const char* name)
{
    return _unlink(name);
}
long sys_write(int fd, const void* data, size_t size)
{
    // _write takes an unsigned int count.
    const unsigned int n = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _write(fd, data, n);
}
int sys_getpid()
{
    return _getpid();
}
bool sys_writable(const char* name)
{
    return _access(name, 2) == 0;
}
int sys_lstat(const char* name, FileStat* st)
{
    return _stat64(name, st);
}
int sys_fstat(int fd, FileStat* st)
{
    return _fstat64(fd, st);
}
int windows_errno()
{
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}
// rename() on this runtime refuses an existing target.
bool sys_replace(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = windows_errno();
    return false;
}
// Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
bool sys_publish(const char* from, const char* to)
{
    if (MoveFileExA(from, to, 0))
        return true;
    errno = windows_errno();
    return false;
}
bool kind_is_link(const FileStat&)
{
    return false;
}
bool resolve_link(const char*, std::string*)
{
    errno = EINVAL;
    return false;
}
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kThroughFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr int kDeviceFlags = O_WRONLY | O_CLOEXEC;
constexpr bool kOwnerCheck = true;
using FileStat = struct stat;
int sys_open(const char* name, int flags)
{
    int fd;
    do
        fd = open(name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}
int sys_close(int fd)
{
    return close(fd);
}
int sys_unlink(const char* name)
{
    return unlink(name);
}
long sys_write(int fd, const void* data, size_t size)
{
    return static_cast<long>(write(fd, data, size));
}
int sys_getpid()
{
    return static_cast<int>(getpid());
}
bool sys_writable(const char* name)
{
    return access(name, W_OK) == 0;
}
int sys_lstat(const char* name, FileStat* st)
{
    return lstat(name, st);
}
int sys_fstat(int fd, FileStat* st)
{
    return fstat(fd, st);
}
bool sys_replace(const char* from, const char* to)
{
    return rename(from, to) == 0;
}
// A rename that fails on an existing name; where the file system has no
// such rename, a hard link (which never replaces) and the temporary's
// removal; where it has no hard links either (FAT), the name taken first by
// an exclusive create and the file renamed over that placeholder of ours.
bool sys_publish(const char* from, const char* to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (link(from, to) == 0) {
        unlink(from);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    const int placeholder = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return false;
    close(placeholder);
    if (rename(from, to) == 0)
        return true;
    const int error = errno;
    unlink(to);
    errno = error;
    return false;
}
bool kind_is_link(const FileStat& st)
{
    return S_ISLNK(st.st_mode);
}
bool resolve_link(const char* name, std::string* target)
{
    char* resolved = realpath(name, nullptr);
    if (resolved == nullptr)
        return false;
    *target = resolved;
    free(resolved);
    return true;
}
#endif

// An unnamed file in the folder of `path`, linked to its name at commit
// (Linux's O_TMPFILE): nothing of it stays behind however the run ends.
#if defined(__linux__) && defined(O_TMPFILE)
int open_unnamed(const std::string& folder)
{
    // The link goes through /proc/self/fd; without it the file could not be named.
    if (access("/proc/self/fd", X_OK) != 0)
        return -1;
    int fd;
    do
        fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}
bool link_unnamed(int fd, const char* to)
{
    char from[40];
    snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0;
}
#else
int open_unnamed(const std::string&)
{
    return -1;
}
bool link_unnamed(int, const char*)
{
    errno = ENOSYS;
    return false;
}
#endif

// What lies under a name now. A link is not followed.
enum NameKind { NAME_ABSENT, NAME_REGULAR, NAME_FOLDER, NAME_LINK, NAME_OTHER, NAME_UNKNOWN };

NameKind name_kind(const char* name)
{
    FileStat st;
    if (sys_lstat(name, &st) != 0)
        return errno == ENOENT ? NAME_ABSENT : NAME_UNKNOWN;
    if (kind_is_link(st))
        return NAME_LINK;
    if ((st.st_mode & S_IFMT) == S_IFDIR)
        return NAME_FOLDER;
    if ((st.st_mode & S_IFMT) == S_IFREG)
        return NAME_REGULAR;
    return NAME_OTHER;
}

// The same file. A file still open cannot lose its inode to another; one
// closed is known by its change time too, not to be taken for a newer file
// that reuses the inode (while open, another thread may still be writing it).
bool same_file(const FileStat& a, const FileStat& b, bool closed)
{
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return false;
    if (!closed)
        return true;
#if defined(__linux__)
    if (a.st_ctim.tv_sec != b.st_ctim.tv_sec || a.st_ctim.tv_nsec != b.st_ctim.tv_nsec)
        return false;
#endif
    return a.st_ctime == b.st_ctime;
}

// ---- What a stop signal removes ----
//
// The files being written, and the batches of files made under their final
// names, so that a signal that ends the run can remove them: the one piece
// of process-wide state, because a signal handler can reach nothing else.
// A name is removed only while it leads to the file this run made.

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
// Descriptors a stop signal looks through for a file whose create it cut off.
constexpr int kDescriptorsSearched = 4096;
// Several threads may write files at once (pixdump's game-folder mode runs
// one extraction a worker, each with its manifest open and its batch of
// pictures): slots are taken and given back atomically, and the tables hold
// enough for every worker.
constexpr int kPendingSlots = 4096;
PendingSlot g_pending[kPendingSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");
constexpr int kBatchSlots = 256;
std::atomic<OutputBatch*> g_batches[kBatchSlots];
// Threads that make files while a signal ends the run: the handler sets
// g_stopping first, then waits (a bounded while) until no thread is between
// entering a name and its create returning, so that no file is made after
// the handler has removed the names; a thread that finds g_stopping set
// makes no file, or removes the one it just made.
std::atomic<bool> g_stopping{false};
// What the stop signal says, when the program asked for it.
std::atomic<const char*> g_stop_message{nullptr};
std::atomic<int> g_creating{0};
// About a tenth of a second of loads; the wait is only this long when the
// handler interrupted a thread of its own between the two steps (and that
// thread's file is then known by its descriptor).
constexpr long kCreateWaitLoads = 50000000;

const int kCleanupSignals[] = {
    SIGINT,
    SIGTERM,
#ifndef _WIN32
    SIGHUP,
#endif
};

}  // namespace

struct OutputBatch::Node {
    std::string name;
    FileStat made;  // the file as made, to know it again
    Node* next = nullptr;
};

namespace {

// Removes `name` if it still leads to the file `made` describes.
void remove_if_ours(const char* name, const FileStat& made, bool closed)
{
    if (kOwnerCheck) {
        FileStat now;
        if (sys_lstat(name, &now) != 0 || !same_file(now, made, closed))
            return;
    }
    sys_unlink(name);
}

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

#ifdef _WIN32
struct SignalHold {
};

SignalHold hold_cleanup_signals()
{
    return {};
}

void release_cleanup_signals(const SignalHold&) {}
#else
struct SignalHold {
    sigset_t before;
};

SignalHold hold_cleanup_signals()
{
    SignalHold hold;
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : kCleanupSignals)
        sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &hold.before);
    return hold;
}

void release_cleanup_signals(const SignalHold& hold)
{
    pthread_sigmask(SIG_SETMASK, &hold.before, nullptr);
}
#endif

// Enters the name in the table (its descriptor follows once it is open).
int register_pending(const char* name)
{
    for (int i = 0; i < kPendingSlots; ++i) {
        const char* expected = nullptr;
        if (g_pending[i].name.load(std::memory_order_relaxed) == nullptr &&
            g_pending[i].name.compare_exchange_strong(expected, name))
            return i;
    }
    return -1;  // more files open at once than the table holds: no cleanup on a signal
}

void unregister_pending(OutputFile* out)
{
    if (out->slot >= 0) {
        g_pending[out->slot].file.store(kNoFile);
        g_pending[out->slot].name.store(nullptr);
    }
    out->slot = -1;
}

std::string folder_of(const std::string& path)
{
    size_t cut = path.find_last_of('/');
#ifdef _WIN32
    const size_t backslash = path.find_last_of('\\');
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut))
        cut = backslash;
#endif
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string temporary_name(const std::string& path, int attempt)
{
    const std::string folder = folder_of(path);
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%d-%d.tmp", sys_getpid(), attempt);
    return folder + "." + path.substr(folder.size()) + suffix;
}

int fail(OutputFile* out, int result)
{
    if (out->error == 0)
        out->error = errno != 0 ? errno : EIO;
    return result;
}

void close_and_remove(OutputFile* out);

// Opens out->temp_path with `flags`; a file this run makes (not one written
// through) is entered in the table.
bool open_at(OutputFile* out, int flags)
{
    const bool made = (flags & kCreateFlags) == kCreateFlags;
    if (made) {
        install_cleanup_handlers();
        ++g_creating;
        out->slot = register_pending(out->temp_path.c_str());
        if (out->slot >= 0)
            g_pending[out->slot].file.store(kCreating);
        if (g_stopping.load()) {
            unregister_pending(out);
            --g_creating;
            errno = EINTR;
            return false;
        }
    }
    // A stop signal that comes during the open (the likeliest moment, the
    // open being the slowest step) on another thread waits for it; on this
    // one, it finds the name as kCreating and knows it for ours by a
    // descriptor of this process.
    out->fd = sys_open(out->temp_path.c_str(), flags);
    const int open_error = errno;
    if (out->fd >= 0 && out->slot >= 0)
        g_pending[out->slot].file.store(slot_file(out->fd));
    if (made)
        --g_creating;
    if (out->fd < 0) {
        unregister_pending(out);
        errno = open_error;
        return false;
    }
    if (made && g_stopping.load()) {
        // The handler may have passed this entry already.
        out->open = true;
        close_and_remove(out);
        errno = EINTR;
        return false;
    }
    out->open = true;
    return true;
}

bool open_through(OutputFile* out, const std::string& name, int flags)
{
    out->temp_path = name;
    out->through = true;
    return open_at(out, flags);
}

// A temporary beside the target, renamed into place at commit.
bool open_temporary(OutputFile* out)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        out->temp_path = temporary_name(out->target, attempt);
        if (open_at(out, kCreateFlags))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool open_unnamed_or_temporary(OutputFile* out)
{
    install_cleanup_handlers();
    out->fd = open_unnamed(folder_of(out->target));
    if (out->fd >= 0) {
        out->unnamed = true;
        out->open = true;
        return true;
    }
    return open_temporary(out);
}

// Removes what this run made for the output (never a file written through)
// and forgets it. The name goes before the descriptor is closed, so that the
// signal handler finds the file while it can still know it.
void close_and_remove(OutputFile* out)
{
    const bool remove = !out->through && !out->unnamed && !out->temp_path.empty() && out->open;
#ifdef _WIN32
    // An open file cannot be removed here: closed first.
    if (out->fd >= 0)
        sys_close(out->fd);
    out->fd = -1;
#endif
    if (remove)
        sys_unlink(out->temp_path.c_str());
    unregister_pending(out);
    if (out->fd >= 0)
        sys_close(out->fd);
    out->fd = -1;
    out->open = false;
    out->unnamed = false;
    out->temp_path.clear();
}

int open_replace(OutputFile* out, NameKind kind)
{
    if (kind == NAME_LINK) {
        // Followed: the file it leads to is replaced, the link stays.
        if (!resolve_link(out->path.c_str(), &out->target))
            return fail(out, OUTPUT_CANNOT_CREATE);
        kind = name_kind(out->target.c_str());
    }
    switch (kind) {
    case NAME_FOLDER:
        out->error = EISDIR;
        return OUTPUT_CANNOT_CREATE;
    case NAME_OTHER:
    case NAME_LINK:
        if (out->use == OUTPUT_WITH_OTHERS)
            return OUTPUT_NOT_REGULAR;
        return open_through(out, out->target, kDeviceFlags) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
    case NAME_UNKNOWN:
        return fail(out, OUTPUT_CANNOT_CREATE);
    case NAME_REGULAR:
        if (!sys_writable(out->target.c_str()))
            return fail(out, OUTPUT_CANNOT_CREATE);
        break;
    case NAME_ABSENT:
        break;
    }
    return open_temporary(out) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
}

// Something had the name: a device or pipe is written through where allowed.
int taken_name(OutputFile* out, NameKind kind)
{
    switch (kind) {
    case NAME_FOLDER:
        out->error = EISDIR;
        return OUTPUT_CANNOT_CREATE;
    case NAME_OTHER:
        if (out->use == OUTPUT_WITH_OTHERS)
            return OUTPUT_NOT_REGULAR;
        return open_through(out, out->path, kDeviceFlags) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
    case NAME_UNKNOWN:
        // A name that cannot be checked is refused.
        return fail(out, OUTPUT_CANNOT_CREATE);
    default:
        out->error = EEXIST;
        return OUTPUT_EXISTS;
    }
}

int open_new(OutputFile* out)
{
    const NameKind kind = name_kind(out->path.c_str());
    if (kind != NAME_ABSENT)
        return taken_name(out, kind);
    return open_unnamed_or_temporary(out) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
}

int open_new_in_place(OutputFile* out)
{
    out->temp_path = out->path;
    if (open_at(out, kCreateFlags))
        return OUTPUT_OK;
    out->temp_path.clear();
    if (errno != EEXIST)
        return fail(out, OUTPUT_CANNOT_CREATE);
    return taken_name(out, name_kind(out->path.c_str()));
}

int open_classic(OutputFile* out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        out->temp_path = out->path;
        if (open_at(out, kCreateFlags))
            return OUTPUT_OK;
        out->temp_path.clear();
        if (errno != EEXIST)
            return fail(out, OUTPUT_CANNOT_CREATE);
        switch (name_kind(out->path.c_str())) {
        case NAME_ABSENT:
            continue;  // gone again meanwhile: create it once more
        case NAME_FOLDER:
            out->error = EISDIR;
            return OUTPUT_CANNOT_CREATE;
        case NAME_REGULAR:
            if (!sys_writable(out->path.c_str()))
                return fail(out, OUTPUT_CANNOT_CREATE);
            return open_temporary(out) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
        case NAME_UNKNOWN:
            return fail(out, OUTPUT_CANNOT_CREATE);
        default:
            // A link, a device or a pipe: written through as a plain write would.
            return open_through(out, out->path, kThroughFlags) ? OUTPUT_OK : fail(out, OUTPUT_CANNOT_CREATE);
        }
    }
    return fail(out, OUTPUT_CANNOT_CREATE);
}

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

}  // namespace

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

OutputFile::~OutputFile()
{
    output_abandon(this);
}

namespace {

// A failure that comes while a stop signal ends the run is the stop's doing.
int unless_stopping(int result)
{
    return result != OUTPUT_OK && g_stopping.load() ? OUTPUT_STOPPED : result;
}

int open_output(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch)
{
    output_abandon(out);
    out->path = path;
    out->target = path;
    out->temp_path.clear();
    out->error = 0;
    out->mode = mode;
    out->use = use;
    out->batch = mode == OUTPUT_NEW_IN_PLACE ? batch : nullptr;
    out->through = false;
    out->unnamed = false;
    errno = 0;
    switch (mode) {
    case OUTPUT_NEW:
        return open_new(out);
    case OUTPUT_NEW_IN_PLACE:
        return open_new_in_place(out);
    case OUTPUT_IN_PLACE:
        return open_classic(out);
    case OUTPUT_REPLACE:
    default:
        return open_replace(out, name_kind(path.c_str()));
    }
}

}  // namespace

void output_say_on_stop(const char* message)
{
    install_cleanup_handlers();
    g_stop_message.store(message);
}

int output_open(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch)
{
    return unless_stopping(open_output(out, path, mode, use, batch));
}

int output_write(OutputFile* out, const void* data, size_t size)
{
    if (out->fd < 0 || out->error != 0) {
        if (out->error == 0)
            out->error = EBADF;
        return OUTPUT_CANNOT_WRITE;
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const long put = sys_write(out->fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            // Later writes fail too; what was made is removed at commit or
            // abandon, the descriptor kept open till then so that a stop
            // signal meanwhile still knows the file.
            return fail(out, OUTPUT_CANNOT_WRITE);
        }
        p += put;
        size -= size_t(put);
    }
    return OUTPUT_OK;
}

namespace {

bool write_failed(const OutputFile* out)
{
    return out->error != 0;
}

// Closes a file written under a temporary or in place; an unnamed one stays
// open until it is linked. The name stays in the table until it is placed.
// On failure nothing of ours is left.
int close_output(OutputFile* out)
{
    if (!out->open || write_failed(out)) {
        if (out->error == 0)
            out->error = EBADF;
        close_and_remove(out);
        return OUTPUT_CANNOT_WRITE;
    }
    if (out->unnamed)
        return OUTPUT_OK;
    if (out->batch != nullptr && !add_to_batch(out->batch, out->temp_path, out->fd)) {
        out->error = ENOMEM;
        close_and_remove(out);
        return OUTPUT_CANNOT_WRITE;
    }
    errno = 0;
    // Out of the table before the descriptor closes (a batch knows it now).
    const int fd = out->fd;
    if (out->temp_path == out->target || out->through) {
        unregister_pending(out);
    } else if (out->slot >= 0) {
        // A temporary stays in the table until it is renamed: known by what it is, not its descriptor.
        PendingSlot& slot = g_pending[out->slot];
        if (sys_fstat(fd, &slot.made) == 0)
            slot.file.store(kClosed);
        else
            slot.file.store(kNoFile);
    }
    out->fd = -1;
    if (sys_close(fd) != 0) {
        fail(out, OUTPUT_CANNOT_WRITE);
        if (!out->through)
            sys_unlink(out->temp_path.c_str());
        unregister_pending(out);
        out->open = false;
        out->temp_path.clear();
        return OUTPUT_CANNOT_WRITE;
    }
    return OUTPUT_OK;
}

void forget(OutputFile* out)
{
    unregister_pending(out);
    out->open = false;
    out->unnamed = false;
    out->temp_path.clear();
}

int refuse_placing(OutputFile* out, int result, int error)
{
    out->error = error;
    if (out->unnamed) {
        sys_close(out->fd);
        out->fd = -1;
    } else {
        sys_unlink(out->temp_path.c_str());
    }
    forget(out);
    return result;
}

// Puts a closed file under its name.
int place_output(OutputFile* out)
{
    if (out->through || out->temp_path == out->target) {
        forget(out);
        return OUTPUT_OK;
    }
    if (out->unnamed) {
        errno = 0;
        if (!link_unnamed(out->fd, out->target.c_str()))
            return refuse_placing(out, errno == EEXIST ? OUTPUT_EXISTS : OUTPUT_CANNOT_CREATE, errno != 0 ? errno : EIO);
        const int fd = out->fd;
        out->fd = -1;
        if (sys_close(fd) != 0) {
            // Ours, made just now: it goes again.
            const int error = errno;
            sys_unlink(out->target.c_str());
            forget(out);
            out->error = error;
            return OUTPUT_CANNOT_WRITE;
        }
        forget(out);
        return OUTPUT_OK;
    }
    if (out->mode == OUTPUT_NEW) {
        errno = 0;
        if (!sys_publish(out->temp_path.c_str(), out->target.c_str()))
            return refuse_placing(out, errno == EEXIST ? OUTPUT_EXISTS : OUTPUT_CANNOT_CREATE, errno != 0 ? errno : EIO);
        forget(out);
        return OUTPUT_OK;
    }
    // Replacing: what holds the name is looked at again just before, and
    // only a regular file (or nothing) is renamed over.
    const NameKind now = name_kind(out->target.c_str());
    if (now != NAME_ABSENT && now != NAME_REGULAR)
        return refuse_placing(out, OUTPUT_NOT_REGULAR, now == NAME_FOLDER ? EISDIR : EEXIST);
    errno = 0;
    if (!sys_replace(out->temp_path.c_str(), out->target.c_str()))
        return refuse_placing(out, OUTPUT_CANNOT_CREATE, errno != 0 ? errno : EIO);
    forget(out);
    return OUTPUT_OK;
}

}  // namespace

int output_commit(OutputFile* out)
{
    const int closed = close_output(out);
    return unless_stopping(closed == OUTPUT_OK ? place_output(out) : closed);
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
        result = place_output(outputs[i]);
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

void output_abandon(OutputFile* out)
{
    if (!out->open)
        return;
    close_and_remove(out);
}

int save_output_file(const std::string& path, const void* data, size_t size, OutputMode mode, int* error,
                     OutputUse use, OutputBatch* batch)
{
    OutputFile out;
    int result = output_open(&out, path, mode, use, batch);
    if (result == OUTPUT_OK)
        result = output_write(&out, data, size);
    if (result == OUTPUT_OK)
        result = output_commit(&out);
    else
        output_abandon(&out);
    if (error != nullptr)
        *error = result == OUTPUT_OK ? 0 : out.error;
    return result;
}
