// Output files that are written whole or not at all, and that never replace
// what they must not: a device, a pipe or a link is never renamed over or
// removed, and an existing file is replaced only in the modes that say so.
// A failed write, or a run stopped by SIGINT, SIGTERM or SIGHUP, leaves no
// partial file that the run made and an earlier file of the name as it was.
// The signal handler removes a name only while it still leads to the file
// this run made (same device, inode and change time), never a file someone
// else put there.
//
// How the name is reached, by mode:
//   OUTPUT_REPLACE      (--force) an existing regular file is replaced: the file is written under
//                       a temporary name beside it and renamed into place at commit; a link is
//                       followed and its target replaced so; a device or pipe is written through
//                       (refused for outputs committed together); a free name gets the file by
//                       the same rename. Just before the rename the name is looked at again, and
//                       only a regular file (or nothing) is renamed over.
//   OUTPUT_IN_PLACE     (the classic tools) a free name is created at once and written there
//                       (removed again on failure); an existing regular file is replaced as by
//                       OUTPUT_REPLACE; a link, a device or a pipe under the name is opened and
//                       written through as a plain write would, and never removed.
//   OUTPUT_NEW          the name must be free: the file is written unnamed (O_TMPFILE) or under a
//                       temporary name and published at commit with no-replace semantics, so it
//                       appears whole or not at all, even after SIGKILL; a device or pipe under
//                       the name is written through (refused for outputs committed together).
//   OUTPUT_NEW_IN_PLACE the name must be free: created exclusively at once (the cheapest way to
//                       a new name) and written there; removed on failure or a stop signal, and,
//                       when it belongs to an OutputBatch, with the batch's other files until the
//                       batch is kept. SIGKILL can leave it partial: whatever marks the batch
//                       complete (a manifest) must be written last.
// "Is the name free" is asked of the name itself (exclusive create, lstat,
// a no-replace link or rename), never of a folder listing; a name that
// cannot be checked is refused.
//
// Names as the game has them: the data come from a system that ignored
// letter case, and the programs find their inputs so (name_lookup.h). In
// OUTPUT_REPLACE and OUTPUT_NEW a name that is not there as given but is
// there in other letter cases (SPRITES.TAB for SPRITES.tab) is that file:
// it is refused or replaced under its own name, never joined by a second
// file whose name differs only in case (output_name). OUTPUT_IN_PLACE (the
// classic tools, whose files are fixed) and OUTPUT_NEW_IN_PLACE (the many
// new files of one extraction, whose run lists its folder once instead of
// once for each file) take the name as given. On Windows the file system
// does it already.
#ifndef COMMON_OUTPUT_FILE_H
#define COMMON_OUTPUT_FILE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

enum OutputMode : int {
    OUTPUT_REPLACE = 0,
    OUTPUT_IN_PLACE = 1,
    OUTPUT_NEW = 2,
    OUTPUT_NEW_IN_PLACE = 3,
};

// Result codes of the output functions.
enum OutputResult : int {
    OUTPUT_OK = 0,
    OUTPUT_CANNOT_CREATE = 1,  // the file, or its temporary, could not be made or put under its name
                               // (no such folder, no permission, a folder of that name, a read-only
                               // file of that name, a link to nothing); nothing is left behind
    OUTPUT_CANNOT_WRITE = 2,   // a write or the close failed, or memory to list the file ran out;
                               // what was written is removed
    OUTPUT_EXISTS = 3,         // OUTPUT_NEW, OUTPUT_NEW_IN_PLACE: something has the name already
                               // (or took it before the commit); nothing of ours is left
    OUTPUT_NOT_REGULAR = 4,    // a device, pipe or other non-file holds the name where only a regular
                               // file may go (outputs committed together), or came to hold it before
                               // the rename; it is left as it was and nothing of ours is left
    OUTPUT_STOPPED = 5,        // a stop signal is ending the run: nothing of ours is left, and the
                               // file is no failure to report (output_say_on_stop says it once)
    OUTPUT_AMBIGUOUS = 6,      // OUTPUT_REPLACE, OUTPUT_NEW: the name is not there as given and two or
                               // more files of its folder have it in other letter cases; none is
                               // chosen and nothing is made
    OUTPUT_CANNOT_REMOVE = 7,  // output_remove_stale: the file is there still (*error says why)
};

// How an output is used besides its mode.
enum OutputUse : int {
    OUTPUT_ALONE = 0,        // one file: a device or pipe under its name is written through
    OUTPUT_WITH_OTHERS = 1,  // one of several files that make one whole (a TAB with its DAT file, the
                             // pictures of an extraction): only regular files are written
};

struct OutputBatch;

// An output in progress. Destroying one that was not committed removes what
// was written, as output_abandon does.
struct OutputFile {
    std::string path;       // the name the file gets (for messages): as given, or the file there
                            // of that name in other letter cases (output_name)
    std::string target;     // where it goes: path, or the file a link leads to
    std::string temp_path;  // where it is written: a temporary, target itself, or empty when unnamed
    int fd = -1;
    int error = 0;  // errno of the first failure, for the message
    OutputMode mode = OUTPUT_REPLACE;
    OutputUse use = OUTPUT_ALONE;
    OutputBatch* batch = nullptr;  // OUTPUT_NEW_IN_PLACE: the batch it joins at commit
    bool through = false;          // written through an existing link, device or pipe: never removed
    bool unnamed = false;          // an O_TMPFILE file, linked to its name at commit
    bool open = false;             // opened and not yet committed or abandoned
    int slot = -1;                 // its entry in the table of files to remove on a signal

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Files created under their final names (OUTPUT_NEW_IN_PLACE) that stand or
// fall together, such as the pictures of one extraction. Each file committed
// into the batch stays listed; until output_batch_keep, dropping the batch
// (or its destructor, or a stop signal) removes every listed file that is
// still the one this run made. Files may be committed into it from several
// threads at once.
struct OutputBatch {
    struct Node;
    std::atomic<Node*> head{nullptr};
    int slot = -1;  // its entry in the table the signal handler walks

    OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();
};

// Keeps every file of the batch: they are the run's result now.
void output_batch_keep(OutputBatch* batch);

// Removes every file of the batch (that is still the one made), then empties it.
void output_batch_drop(OutputBatch* batch);

// The name an output of `path` in OUTPUT_REPLACE or OUTPUT_NEW is written
// under, into *name: `path` where it is there as given or nothing has it in
// any case; else the one file of its folder whose name is the last part of
// `path` in other letter cases (the folder part stays as given). `path`
// itself on Windows, whose file systems ignore case.
//   OUTPUT_OK; OUTPUT_AMBIGUOUS (two or more such files; *name is `path`)
int output_name(const std::string& path, std::string* name);

// Opens the output for `path` (under output_name's name in OUTPUT_REPLACE
// and OUTPUT_NEW: out->path says which).
//   OUTPUT_OK; OUTPUT_CANNOT_CREATE, OUTPUT_EXISTS, OUTPUT_NOT_REGULAR or
//   OUTPUT_AMBIGUOUS with out->error set
int output_open(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use = OUTPUT_ALONE,
                OutputBatch* batch = nullptr);

// output_open of a name that is already the one output_name gives (found
// by a run that lists its folder once, for its many files, instead of once
// for each): `path` is taken as given in every mode.
int output_open_named(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use = OUTPUT_ALONE);

// Appends bytes. After a failure every later write fails too.
//   OUTPUT_OK, or OUTPUT_CANNOT_WRITE with out->error set
int output_write(OutputFile* out, const void* data, size_t size);

// Closes the file and puts it under its name.
//   OUTPUT_OK; OUTPUT_CANNOT_WRITE (a write or the close failed),
//   OUTPUT_CANNOT_CREATE (it could not be put under its name), OUTPUT_EXISTS
//   (OUTPUT_NEW: the name was taken meanwhile) or OUTPUT_NOT_REGULAR (the name
//   came to hold a device, pipe, link or folder), each with nothing of ours
//   left and out->error set
int output_commit(OutputFile* out);

// Commits `out`, the file that marks a batch complete (a manifest written
// last), and keeps the batch once it is in place, as one step for a stop
// signal: it finds either the batch without its mark, and removes the
// batch's files, or the mark and every file of the batch, and leaves them.
//   the results of output_commit; the batch is kept only on OUTPUT_OK
int output_commit_and_keep(OutputFile* out, OutputBatch* batch);

// Several outputs that belong together (a TAB with its DAT file): each is
// closed first, and only when every one was written and closed whole are
// they put under their names, in the order given, each one step, with the
// stop signals held.
//   OUTPUT_OK; OUTPUT_CANNOT_WRITE when a write or a close failed: nothing
//   is put in place, every output is removed; another result when one could
//   not be put in place: that output and those after it are removed, those
//   before it stay in place if they replaced a file (OUTPUT_REPLACE) and go
//   again if they took a free name (OUTPUT_NEW). *failed (when given)
//   receives the index of the output whose error is set.
int output_commit_together(OutputFile* const outputs[], size_t count, size_t* failed);

// Closes and removes what was written; an output that was never opened, is
// already committed or was written through is left alone.
void output_abandon(OutputFile* out);

// From now on, a stop signal (SIGINT, SIGTERM, SIGHUP) writes `message`
// (which must outlive the run) to standard error, once, after it has taken
// away the partial files and before the run ends.
void output_say_on_stop(const char* message);

// The whole file in one call: output_open, output_write, output_commit.
// *error (when given) receives errno of a failure, else 0.
//   the results of output_open and output_commit
int save_output_file(const std::string& path, const void* data, size_t size, OutputMode mode, int* error,
                     OutputUse use = OUTPUT_ALONE, OutputBatch* batch = nullptr);

// Removes a file an earlier run left under `path` that this run's files
// would contradict (with --force: a mask its picture no longer has, a
// manifest the run will write again). Only a regular file goes: a link is
// never followed nor removed, nor a device, pipe or folder touched.
//   OUTPUT_OK removed, or nothing there; OUTPUT_NOT_REGULAR something else
//   holds the name (left as it is); OUTPUT_CANNOT_REMOVE with *error set
int output_remove_stale(const std::string& path, std::error_code* error);

// Removes a folder a stopped run left unfinished under `path` (a game
// folder's partial extraction, its name this program's own) and all in it.
// A link in it, or under `path` itself, is removed as a link, never
// followed.
//   OUTPUT_OK removed, or nothing there; OUTPUT_CANNOT_REMOVE with *error set
int output_remove_stale_folder(const std::string& path, std::error_code* error);

#endif
