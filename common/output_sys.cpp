/*
 * Gives the output writer one set of file calls with two bodies, Windows and POSIX, both reporting
 * failure through errno. A new file can reach its name by linking an unnamed one or by
 * sys_publish, and neither replaces a file already there; sys_replace does. Name checks, file
 * identity and the holding of stop signals sit beside them, so that the callers choose a result
 * from errno and NameKind alone.
 */
#include "common/output_sys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <limits.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace output_internal {

#ifdef _WIN32
namespace {

constexpr int kFileMode = _S_IREAD | _S_IWRITE;

int open_flags(OpenHow how)
{
    switch (how) {
    case OPEN_CREATE:
        // _O_BINARY keeps the runtime from writing each newline as a carriage return and newline.
        return _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    case OPEN_THROUGH:
        return _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
    case OPEN_DEVICE:
    default:
        return _O_WRONLY | _O_BINARY;
    }
}

// MoveFileExA leaves errno alone, while place_output tells a taken name from other failures by
// errno == EEXIST; a code not listed here becomes EIO.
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

bool kind_is_link(const FileStat&)
{
    return false;
}

}  // namespace

int sys_open(const char* name, OpenHow how)
{
    return _open(name, open_flags(how), kFileMode);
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
    // A larger request is written in part: of 0x50000000 bytes at most 0x40000000 go out, so the
    // caller must continue from the count returned.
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
// rename() on this runtime refuses an existing target.
bool sys_replace(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = windows_errno();
    return false;
}
// Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
bool sys_publish(const char* from, const char* to, const OutputSystem&)
{
    if (MoveFileExA(from, to, 0))
        return true;
    errno = windows_errno();
    return false;
}
// open_replace asks for this only on NAME_LINK, which name_kind does not give here because
// kind_is_link is false.
bool resolve_link(const char*, std::string*)
{
    errno = EINVAL;
    return false;
}
#else
namespace {

int open_flags(OpenHow how)
{
    switch (how) {
    case OPEN_CREATE:
        return O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    case OPEN_THROUGH:
        return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case OPEN_DEVICE:
    default:
        return O_WRONLY | O_CLOEXEC;
    }
}

bool kind_is_link(const FileStat& st)
{
    return S_ISLNK(st.st_mode);
}

}  // namespace

int sys_open(const char* name, OpenHow how)
{
    const int flags = open_flags(how);
    int fd;
    // A signal handler can interrupt an open that blocks, such as one on a pipe waiting for a
    // reader; that is no failure, so it is tried again.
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
bool sys_publish(const char* from, const char* to, const OutputSystem& system)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (system.rename_noreplace) {
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return true;
        // These three say that the kernel or file system lacks the call or its flag, so the next
        // way is tried; another error, EEXIST among them, is the final answer.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
    }
#endif
    if (system.hard_links) {
        if (link(from, to) == 0) {
            // Both names lead to the same file by now, so dropping the temporary one leaves the
            // data under `to`.
            unlink(from);
            return true;
        }
        // EPERM is what link() gives on a file system without hard links.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
    }
    // O_EXCL fails with EEXIST on a taken name, so the rename below is reached only after this
    // call has made the name itself.
    const int placeholder = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return false;
    close(placeholder);
    if (rename(from, to) == 0)
        return true;
    // unlink may overwrite errno, and the caller needs the reason the rename failed.
    const int error = errno;
    unlink(to);
    errno = error;
    return false;
}
bool resolve_link(const char* name, std::string* target)
{
    // Given a null buffer, realpath allocates the result, hence the free below. It fails on a link
    // that leads nowhere, which open_replace then refuses.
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
int open_unnamed(const std::string& folder, const OutputSystem& system)
{
    if (!system.unnamed_files)
        return -1;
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
    // The longest text is 14 characters of path, up to 11 of number and the terminator, 26 in all.
    char from[40];
    snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
    // The entry under /proc/self/fd is itself a symbolic link; without AT_SYMLINK_FOLLOW linkat
    // would try to link that entry instead of the open file.
    return linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0;
}
#else
int open_unnamed(const std::string&, const OutputSystem&)
{
    return -1;
}
bool link_unnamed(int, const char*)
{
    errno = ENOSYS;
    return false;
}
#endif

NameKind name_kind(const char* name)
{
    FileStat st;
    // Only ENOENT counts as a free name. A path that runs through a regular file, for example,
    // gives ENOTDIR and so NAME_UNKNOWN, which the modes refuse.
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

bool same_file(const FileStat& a, const FileStat& b, bool closed)
{
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return false;
    if (!closed)
        return true;
#if defined(__linux__)
    // st_ctime counts whole seconds; without the nanoseconds, a newer file that got the same inode
    // within that second would pass for ours.
    if (a.st_ctim.tv_sec != b.st_ctim.tv_sec || a.st_ctim.tv_nsec != b.st_ctim.tv_nsec)
        return false;
#endif
    return a.st_ctime == b.st_ctime;
}

std::string folder_of(const std::string& path)
{
    size_t cut = path.find_last_of('/');
#ifdef _WIN32
    const size_t backslash = path.find_last_of('\\');
    // The later separator wins: in a/b\c the slash is at 1 and the backslash at 3, so the folder
    // is a/b\.
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut))
        cut = backslash;
#endif
    // The separator is kept, so out/a.png gives out/ and /a.png gives /, not an empty string,
    // which would mean the current folder.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

#ifdef _WIN32
SignalHold hold_cleanup_signals()
{
    return {};
}

void release_cleanup_signals(const SignalHold&) {}
#else
SignalHold hold_cleanup_signals()
{
    SignalHold hold;
    sigset_t stop;
    sigemptyset(&stop);
    for (int sig : kCleanupSignals)
        sigaddset(&stop, sig);
    // Blocks the signals for the calling thread only and saves its earlier mask, which must be
    // handed back to release_cleanup_signals.
    pthread_sigmask(SIG_BLOCK, &stop, &hold.before);
    return hold;
}

void release_cleanup_signals(const SignalHold& hold)
{
    // Restoring the saved mask, rather than unblocking the signals, keeps blocked what was blocked
    // before the hold; a stop signal left pending on this thread is delivered now.
    pthread_sigmask(SIG_SETMASK, &hold.before, nullptr);
}
#endif

}  // namespace output_internal
