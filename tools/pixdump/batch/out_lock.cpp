#include "tools/pixdump/batch/out_lock.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace batch {

OutFolderLock::~OutFolderLock()
{
#ifndef _WIN32
    if (fd_ >= 0)
        close(fd_);
#endif
}

OutLock OutFolderLock::take(const std::string& dir)
{
#ifdef _WIN32
    // Windows locks byte ranges of files, not folders: runs are not kept apart there.
    (void)dir;
    return OutLock::Unknown;
#else
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return OutLock::Unknown;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? OutLock::Busy : OutLock::Unknown;
    }
    fd_ = fd;
    return OutLock::Held;
#endif
}

}  // namespace batch
