// One extraction at a time into a folder and into the folders inside it: a
// run holds its output folder for itself and each folder above it shared,
// so that a run into OUT (a game folder's, whose pairs go into folders
// inside it) and a run into OUT/DATA/SPR8 keep each other out, as do two
// runs into one folder, --force or not. The locks are the system's advisory
// locks on the folders themselves, so nothing is written for them and a
// run killed in any way leaves none behind. A folder above that this user
// cannot open is not looked at; the output folder itself must be opened,
// else the run is refused: without its lock it could not know it is alone.
#ifndef PIXDUMP_EXTRACT_FOLDER_LOCK_H
#define PIXDUMP_EXTRACT_FOLDER_LOCK_H

#include <string>
#include <vector>

namespace pixdump {

enum class FolderLockResult {
    Held,          // this run holds the folder until the FolderLock goes
    Busy,          // another run writes into the folder or a folder inside it (`holder` empty), or into
                   // `holder`, a folder above it
    Failed,        // the folder cannot be opened or locked (`error` says why)
    NotKeptApart,  // Windows: its locks are byte ranges of files, not folders; runs are not kept apart
};

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the folder `dir`, which exists, for this run alone and the
    // folders above it shared, without waiting; on Busy *holder names the
    // folder above held by another run (empty: `dir` itself), on Failed
    // *error is the errno.
    FolderLockResult take(const std::string& dir, std::string* holder, int* error);

private:
    void release();
    std::vector<int> fds_;
};

// Takes the lock on `dir` for a run of `program`, saying why when it cannot:
// true when the run may go on.
bool lock_output_folder(const char* program, const std::string& dir, FolderLock* lock);

}  // namespace pixdump

#endif
