// File lengths and the file-name part of a path.
#ifndef COMMON_FILES_H
#define COMMON_FILES_H

#include <cstdint>
#include <cstdio>

// Length of the named file in bytes; -1 when it cannot be opened.
int32_t file_length(const char* path);

// Length of an open stream in bytes, its position restored (counted from
// the start) and so its end-of-file indicator cleared; -1 for a null stream.
int32_t file_length_opened(FILE* fp);

// Length of an open stream in bytes, whatever its size (a length of 4 GiB
// or more included), its position restored as file_length_opened restores
// it; -1 for a null stream or one whose length cannot be told.
int64_t file_size_opened(FILE* fp);

// Pointer just after the last '/' in pathname, else just after the last '\',
// else pathname itself; null for null. No copy is made.
const char* filename_from_path(const char* pathname);

#endif
