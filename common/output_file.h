// Output files that are written whole or not at all. A file is put under its
// name only when every byte reached it; a failed write, or a run stopped by
// SIGINT, SIGTERM or SIGHUP while the file is open, leaves no partial file
// and an earlier file of the same name as it was.
//
// Two ways to reach the name:
//   OUTPUT_REPLACE  always under a temporary name beside it (".<name>.<pid>-<n>.tmp"),
//                   renamed into place by output_commit.
//   OUTPUT_IN_PLACE where no file has the name yet, the file is created
//                   there at once (one create, as a plain write; removed again
//                   on failure); an existing regular file is replaced as with
//                   OUTPUT_REPLACE; a link, a device or a pipe under the name
//                   is opened and written through, as a plain write would.
#ifndef COMMON_OUTPUT_FILE_H
#define COMMON_OUTPUT_FILE_H

#include <cstddef>
#include <string>

enum OutputMode : int {
    OUTPUT_REPLACE = 0,
    OUTPUT_IN_PLACE = 1,
};

// Result codes of the output functions.
enum OutputResult : int {
    OUTPUT_OK = 0,
    OUTPUT_CANNOT_CREATE = 1,  // the file, or its temporary, could not be made or put under its name
                               // (no such folder, no permission, a folder of that name, a read-only
                               // file of that name); nothing is left behind
    OUTPUT_CANNOT_WRITE = 2,   // a write or the close failed; what was written is removed
};

// An output in progress. Destroying one that was not committed removes what
// was written, as output_abandon does.
struct OutputFile {
    std::string path;       // the name the file gets
    std::string temp_path;  // where it is written; equal to path when written in place
    int fd = -1;
    int error = 0;          // errno of the first failure, for the message
    bool through = false;   // written through an existing link or device: never removed
    int slot = -1;          // its entry in the table of files to remove on a signal

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Opens the output for `path`.
//   OUTPUT_OK, or OUTPUT_CANNOT_CREATE with out->error set
int output_open(OutputFile* out, const std::string& path, OutputMode mode);

// Appends bytes. After a failure every later write fails too.
//   OUTPUT_OK, or OUTPUT_CANNOT_WRITE with out->error set
int output_write(OutputFile* out, const void* data, size_t size);

// Closes the file and puts it under its name.
//   OUTPUT_OK; OUTPUT_CANNOT_WRITE (a write or the close failed) or
//   OUTPUT_CANNOT_CREATE (it could not be renamed into place), each with
//   nothing left and out->error set
int output_commit(OutputFile* out);

// Several outputs that belong together (a TAB with its DAT file): each is
// closed first, and only when every one was written and closed whole are
// they put under their names, in the order given, each rename one step.
//   OUTPUT_OK; OUTPUT_CANNOT_WRITE when a write or a close failed: nothing
//   is put in place, every output is removed; OUTPUT_CANNOT_CREATE when a
//   rename failed: that output and those after it are removed, those before
//   it stay in place. *failed (when given) receives the index of the output
//   whose error is set.
int output_commit_together(OutputFile* const outputs[], size_t count, size_t* failed);

// Closes and removes what was written; an output that was never opened or is
// already committed is left alone.
void output_abandon(OutputFile* out);

// The whole file in one call: output_open, output_write, output_commit.
// *error (when given) receives errno of a failure, else 0.
//   OUTPUT_OK, OUTPUT_CANNOT_CREATE, OUTPUT_CANNOT_WRITE as above
int save_output_file(const std::string& path, const void* data, size_t size, OutputMode mode, int* error);

#endif
