#include "tools/pixdump/extract/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "tools/modern/messages.h"

namespace pixdump {

namespace fs = std::filesystem;

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
#ifndef _WIN32
    for (const int fd : fds_)
        close(fd);
#endif
    fds_.clear();
}

FolderLockResult FolderLock::take(const std::string& dir, std::string* holder, int* error)
{
    holder->clear();
    *error = 0;
#ifdef _WIN32
    (void)dir;
    return FolderLockResult::NotKeptApart;
#else
    release();
    const int own = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        *error = errno;
        return FolderLockResult::Failed;
    }
    fds_.push_back(own);
    if (flock(own, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        release();
        if (failure == EWOULDBLOCK)
            return FolderLockResult::Busy;
        *error = failure;
        return FolderLockResult::Failed;
    }
    // The folders above, as the path resolves: a run into one of them holds
    // it for itself, so a shared lock is refused while it runs, and a run
    // that starts later finds this one's shared lock in its way.
    std::error_code failure;
    fs::path above = fs::canonical(fs::path(dir), failure);
    if (failure) {
        *error = failure.value();
        release();
        return FolderLockResult::Failed;
    }
    while (above.has_relative_path()) {
        above = above.parent_path();
        const int fd = open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;  // not this user's to read: no run of this user holds it either
        if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const int busy = errno;
            close(fd);
            if (busy != EWOULDBLOCK)
                continue;  // a file system without locks: none is held there
            *holder = above.string();
            release();
            return FolderLockResult::Busy;
        }
        fds_.push_back(fd);
    }
    return FolderLockResult::Held;
#endif
}

bool lock_output_folder(const char* program, const std::string& dir, FolderLock* lock)
{
    std::string holder;
    int error = 0;
    const std::string shown = dir.empty() ? "." : dir;
    switch (lock->take(shown, &holder, &error)) {
    case FolderLockResult::Held:
    case FolderLockResult::NotKeptApart:
        return true;
    case FolderLockResult::Busy:
        if (holder.empty())
            modern::report(program, shown, "another pixdump extract is writing into it, or into a folder inside it",
                           "let it end, or give another -o");
        else
            modern::report(program, shown, "another pixdump extract is writing into " + holder + ", which holds it",
                           "let it end, or give another -o");
        return false;
    case FolderLockResult::Failed:
        break;
    }
    // A folder it cannot read (mode 0333, another user's) could be written
    // into by two runs at once: refused, as a folder that is held.
    modern::report(program, shown, "cannot take the lock that keeps other runs out",
                   std::string(std::strerror(error)) +
                       (error == EACCES ? "; make it readable (chmod u+r), or give another -o" : "; give another -o"));
    return false;
}

}  // namespace pixdump
