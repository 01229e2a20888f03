// One game-folder run at a time into an OUT folder: two at once would each
// take away the other's unfinished pair folders as leftovers of a stopped
// run, and rename half-written ones into place. The lock is the system's
// advisory lock on the folder itself, so nothing is written for it and a
// run killed in any way leaves none behind.
#ifndef PIXDUMP_BATCH_OUT_LOCK_H
#define PIXDUMP_BATCH_OUT_LOCK_H

#include <string>

namespace batch {

enum class OutLock {
    Held,     // this run holds it until the OutFolderLock goes
    Busy,     // another run holds it
    Unknown,  // the folder cannot be opened or locked here: the run goes on unlocked
};

class OutFolderLock {
public:
    OutFolderLock() = default;
    ~OutFolderLock();
    OutFolderLock(const OutFolderLock&) = delete;
    OutFolderLock& operator=(const OutFolderLock&) = delete;

    // Takes the lock on the folder `dir`, which exists, without waiting.
    OutLock take(const std::string& dir);

private:
    int fd_ = -1;
};

}  // namespace batch

#endif
