// File lengths and the file-name part of a path.
#ifndef COMMON_FILES_H
#define COMMON_FILES_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/byte_buffer.h"

// Length of the named file in bytes; -1 when it cannot be opened.
int32_t file_length(const char* path);

// Length of an open stream in bytes, its position restored (counted from
// the start) and so its end-of-file indicator cleared; -1 for a null stream.
int32_t file_length_opened(FILE* fp);

// The whole length of an open stream in bytes, however large, its position
// restored as file_length_opened restores it; -1 for a null stream or one
// whose length cannot be taken.
int64_t file_length_opened64(FILE* fp);

// Pointer just after the last '/' in pathname, else just after the last '\',
// else pathname itself; null for null. No copy is made.
const char* filename_from_path(const char* pathname);

// The size of the open stream's file from fstat, before a byte of it is
// read: its length for a regular file; -1 for anything else (a pipe, a
// device) or when it cannot be taken.
int64_t stream_file_size(FILE* fp);

// Up to `count` more bytes from the stream, appended to *out (fewer at its
// end). *error (when given) receives errno of a failure, else 0.
//   0 read   2 not enough memory   3 a read failed
int read_stream_bytes(FILE* fp, size_t count, std::vector<unsigned char>* out, int* error);
int read_stream_bytes(FILE* fp, size_t count, ByteBuffer* out, int* error);

// Whether the name leads to a pipe or a socket (links followed): opening one
// waits for a writer, and what it holds cannot be measured before reading.
bool names_a_pipe(const char* path);

// The whole named file into *out when it is no longer than `limit` bytes:
// its length is taken from fstat before a byte is read, and it is read no
// further than one byte past that length, whatever the file then yields.
// *length (when given) receives the length fstat gave, else -1; *error
// errno of a failure. A pipe is not opened, nor a device read: 1 with
// ESPIPE.
//   0 read   1 cannot be opened   2 not enough memory   3 a read failed
//   4 longer than `limit` (*out empty; none of it read)
//   5 a regular file that holds more than its length (one still being
//     written, or one whose length reads as 0 and that never ends; *out empty)
int read_whole_file_within(const char* path, size_t limit, std::vector<unsigned char>* out, int64_t* length,
                           int* error);
int read_whole_file_within(const char* path, size_t limit, ByteBuffer* out, int64_t* length, int* error);

#endif
