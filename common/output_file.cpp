#include "common/output_file.h"

#include <cerrno>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kThroughFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kFileMode = _S_IREAD | _S_IWRITE;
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
// rename() on this runtime refuses an existing target.
bool sys_replace(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kThroughFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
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
bool sys_replace(const char* from, const char* to)
{
    return rename(from, to) == 0;
}
#endif

// What lies under a name now.
enum NameKind { NAME_ABSENT, NAME_REGULAR, NAME_FOLDER, NAME_OTHER };

NameKind name_kind(const char* name)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(name, &st) != 0)
        return NAME_ABSENT;
#else
    struct stat st;
    // A link is not followed: it is written through, never replaced.
    if (lstat(name, &st) != 0)
        return NAME_ABSENT;
#endif
    if ((st.st_mode & S_IFMT) == S_IFDIR)
        return NAME_FOLDER;
    if ((st.st_mode & S_IFMT) == S_IFREG)
        return NAME_REGULAR;
    return NAME_OTHER;
}

// The files being written, so that a signal that ends the run can remove
// them: the one piece of process-wide state, because a signal handler can
// reach nothing else. Each entry points at the name held by its OutputFile,
// which stays unchanged until the entry is cleared.
// Several threads may write files at once (pixdump's game-folder mode runs
// one extraction a worker, each with its manifest open): slots are taken and
// given back atomically, and the table holds enough for every worker.
constexpr int kPendingSlots = 4096;
std::atomic<const char*> g_pending[kPendingSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");
// Threads that make files while a signal ends the run: the handler sets
// g_stopping, then waits (a bounded while) until no thread is between
// entering a name and its create returning, so that no file is made after
// the handler has removed the names; a thread that finds g_stopping set
// makes no file.
std::atomic<int> g_stopping{0};
std::atomic<int> g_creating{0};
// About a tenth of a second of loads; the wait is only this long when the
// handler interrupted a thread of its own between the two steps.
constexpr long kCreateWaitLoads = 50000000;

const int kCleanupSignals[] = {
    SIGINT,
    SIGTERM,
#ifndef _WIN32
    SIGHUP,
#endif
};

extern "C" void remove_pending_and_reraise(int sig)
{
    g_stopping.store(1);
    for (long i = 0; i < kCreateWaitLoads && g_creating.load() != 0; ++i) {
    }
    for (int i = 0; i < kPendingSlots; ++i) {
        const char* name = g_pending[i];
        if (name != nullptr)
            sys_unlink(name);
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

int register_pending(const char* name)
{
    for (int i = 0; i < kPendingSlots; ++i) {
        const char* empty = nullptr;
        if (g_pending[i].load(std::memory_order_relaxed) == nullptr && g_pending[i].compare_exchange_strong(empty, name))
            return i;
    }
    return -1;  // more files open at once than the table holds: no cleanup on a signal
}

void unregister_pending(OutputFile* out)
{
    if (out->slot >= 0)
        g_pending[out->slot] = nullptr;
    out->slot = -1;
}

std::string temporary_name(const std::string& path, int attempt)
{
    size_t cut = path.find_last_of('/');
#ifdef _WIN32
    const size_t backslash = path.find_last_of('\\');
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut))
        cut = backslash;
#endif
    const size_t base = cut == std::string::npos ? 0 : cut + 1;
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%d-%d.tmp", sys_getpid(), attempt);
    return path.substr(0, base) + "." + path.substr(base) + suffix;
}

int fail(OutputFile* out, int result)
{
    if (out->error == 0)
        out->error = errno != 0 ? errno : EIO;
    return result;
}

// Opens out->temp_path with `flags` and enters it in the table.
bool open_registered(OutputFile* out, int flags)
{
    install_cleanup_handlers();
    // Entered before it is made, so that no moment passes in which a signal
    // could find it there and not in the table.
    ++g_creating;
    if (g_stopping.load() != 0) {
        --g_creating;
        errno = EINTR;
        return false;
    }
    out->slot = register_pending(out->temp_path.c_str());
    out->fd = sys_open(out->temp_path.c_str(), flags);
    --g_creating;
    if (out->fd < 0) {
        const int error = errno;
        unregister_pending(out);
        errno = error;
        return false;
    }
    return true;
}

void close_and_remove(OutputFile* out)
{
    if (out->fd >= 0)
        sys_close(out->fd);
    out->fd = -1;
    sys_unlink(out->temp_path.c_str());
    unregister_pending(out);
}

}  // namespace

OutputFile::~OutputFile()
{
    output_abandon(this);
}

int output_open(OutputFile* out, const std::string& path, OutputMode mode)
{
    output_abandon(out);
    out->path = path;
    out->temp_path.clear();
    out->error = 0;
    out->through = false;
    errno = 0;
    const NameKind kind = name_kind(path.c_str());
    if (kind == NAME_FOLDER) {
        out->error = EISDIR;
        return OUTPUT_CANNOT_CREATE;
    }
    if (kind == NAME_REGULAR && !sys_writable(path.c_str()))
        return fail(out, OUTPUT_CANNOT_CREATE);
    if (mode == OUTPUT_IN_PLACE && kind == NAME_OTHER) {
        out->temp_path = path;
        out->through = true;
        if (!open_registered(out, kThroughFlags))
            return fail(out, OUTPUT_CANNOT_CREATE);
        return OUTPUT_OK;
    }
    if (mode == OUTPUT_IN_PLACE && kind == NAME_ABSENT) {
        out->temp_path = path;
        if (open_registered(out, kCreateFlags))
            return OUTPUT_OK;
        if (errno != EEXIST)
            return fail(out, OUTPUT_CANNOT_CREATE);
        // Made by someone else meanwhile: replace it as an existing file.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        out->temp_path = temporary_name(path, attempt);
        if (open_registered(out, kCreateFlags))
            return OUTPUT_OK;
        if (errno != EEXIST)
            break;
    }
    return fail(out, OUTPUT_CANNOT_CREATE);
}

int output_write(OutputFile* out, const void* data, size_t size)
{
    if (out->fd < 0) {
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
            fail(out, OUTPUT_CANNOT_WRITE);
            // Later writes fail too; the file is removed at commit or abandon.
            sys_close(out->fd);
            out->fd = -1;
            return OUTPUT_CANNOT_WRITE;
        }
        p += put;
        size -= size_t(put);
    }
    return OUTPUT_OK;
}

namespace {

// Closes the file written under its temporary name; the name stays in the
// table until it is renamed. On failure nothing is left.
int close_output(OutputFile* out)
{
    if (out->fd < 0) {
        // Never opened, or a write failed and closed it.
        const bool opened = !out->temp_path.empty();
        if (opened) {
            sys_unlink(out->temp_path.c_str());
            unregister_pending(out);
            out->temp_path.clear();
        }
        if (out->error == 0)
            out->error = EBADF;
        return OUTPUT_CANNOT_WRITE;
    }
    errno = 0;
    if (sys_close(out->fd) != 0) {
        out->fd = -1;
        fail(out, OUTPUT_CANNOT_WRITE);
        close_and_remove(out);
        out->temp_path.clear();
        return OUTPUT_CANNOT_WRITE;
    }
    out->fd = -1;
    return OUTPUT_OK;
}

// Puts a closed file under its name.
int place_output(OutputFile* out)
{
    if (out->temp_path != out->path && !sys_replace(out->temp_path.c_str(), out->path.c_str())) {
        fail(out, OUTPUT_CANNOT_CREATE);
        close_and_remove(out);
        out->temp_path.clear();
        return OUTPUT_CANNOT_CREATE;
    }
    unregister_pending(out);
    out->temp_path.clear();
    return OUTPUT_OK;
}

}  // namespace

int output_commit(OutputFile* out)
{
    const int closed = close_output(out);
    return closed == OUTPUT_OK ? place_output(out) : closed;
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
            return closed;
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
            if (failed != nullptr)
                *failed = i;
        }
    }
    release_cleanup_signals(hold);
    return result;
}

void output_abandon(OutputFile* out)
{
    if (out->temp_path.empty())
        return;
    close_and_remove(out);
    out->temp_path.clear();
}

int save_output_file(const std::string& path, const void* data, size_t size, OutputMode mode, int* error)
{
    OutputFile out;
    int result = output_open(&out, path, mode);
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
