// The system's calls of the output writer, one shape on both systems: every
// difference between Windows and POSIX that the writer meets is here and in
// output_sys.cpp, and nowhere else.
#ifndef COMMON_OUTPUT_SYS_H
#define COMMON_OUTPUT_SYS_H

#include <csignal>
#include <cstddef>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace output_internal {

#ifdef _WIN32
using FileStat = struct _stat64;
// Windows gives no inode to compare: a name in the table is removed as it is.
constexpr bool kOwnerCheck = false;
// An open file cannot be removed there: it is closed first.
constexpr bool kRemovesOpenFiles = false;
inline constexpr int kCleanupSignals[] = {SIGINT, SIGTERM};
struct SignalHold {};
#else
using FileStat = struct stat;
constexpr bool kOwnerCheck = true;
constexpr bool kRemovesOpenFiles = true;
inline constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct SignalHold {
    sigset_t before;
};
#endif

// What the file system offers for publishing a new file without replacing
// what holds its name. Each way a system lacks is left out, and the next is
// tried; the writer's own calls use all the system has (the tests leave
// some out to run the fallbacks on a system that has them).
struct OutputSystem {
    bool unnamed_files = true;     // Linux's O_TMPFILE: a file with no name until it is linked
    bool rename_noreplace = true;  // Linux's renameat2 with RENAME_NOREPLACE
    bool hard_links = true;        // link(), which never replaces
};

// How a file is opened for writing.
enum OpenHow : int {
    OPEN_CREATE = 0,   // created exclusively: the name must be free
    OPEN_THROUGH = 1,  // created or truncated, as a plain write would (through a link, a device, a pipe)
    OPEN_DEVICE = 2,   // opened as it is, for a device or pipe under the name
};

int sys_open(const char* name, OpenHow how);
int sys_close(int fd);
int sys_unlink(const char* name);
long sys_write(int fd, const void* data, size_t size);
int sys_getpid();
bool sys_writable(const char* name);
int sys_lstat(const char* name, FileStat* st);
int sys_fstat(int fd, FileStat* st);
// Renames over an existing regular file.
bool sys_replace(const char* from, const char* to);
// Renames onto a free name only: errno EEXIST when the name is taken.
bool sys_publish(const char* from, const char* to, const OutputSystem& system);
// The file a link leads to, as a full path.
bool resolve_link(const char* name, std::string* target);

// An unnamed file in `folder` (empty: the current one), or -1; linked to its
// name by link_unnamed, which never replaces (errno EEXIST).
int open_unnamed(const std::string& folder, const OutputSystem& system);
bool link_unnamed(int fd, const char* to);

// What lies under a name now. A link is not followed.
enum NameKind { NAME_ABSENT, NAME_REGULAR, NAME_FOLDER, NAME_LINK, NAME_OTHER, NAME_UNKNOWN };
NameKind name_kind(const char* name);

// The same file. A file still open cannot lose its inode to another; one
// closed is known by its change time too, not to be taken for a newer file
// that reuses the inode (while open, another thread may still be writing it).
bool same_file(const FileStat& a, const FileStat& b, bool closed);

// The folder part of `path` with its separator, or empty.
std::string folder_of(const std::string& path);

// The stop signals held on this thread (the commit of several files), and
// let through again.
SignalHold hold_cleanup_signals();
void release_cleanup_signals(const SignalHold& hold);

}  // namespace output_internal

#endif
