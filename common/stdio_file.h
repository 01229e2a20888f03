// Owner of a C stdio stream, through which the classic tools read their
// files (the 4bpp walk keeps a stream's end-of-file indicator, set only when
// a read finds no more data, in memory too).
#ifndef COMMON_STDIO_FILE_H
#define COMMON_STDIO_FILE_H

#include <cstdio>
#include <memory>

struct StdioCloser {
    void operator()(FILE* fp) const { fclose(fp); }
};
using StdioFile = std::unique_ptr<FILE, StdioCloser>;

// Opens `name` with the fopen `mode` ("rb", "wb"); null when it cannot.
inline StdioFile open_stdio_file(const char* name, const char* mode)
{
    return StdioFile(fopen(name, mode));
}

// Opens an input file for reading as raw bytes; null when it cannot be
// opened or read at all. A name that does not exist is looked up ignoring
// letter case in its folder (common/name_lookup.h): the one file that
// matches is opened, none when two or more do. Some systems open a folder
// for reading and fail only at the first read: such a stream is refused
// here, so that it is reported as a file that cannot be opened. The stream
// is read as it comes and may be a pipe.
StdioFile open_input_stream(const char* name);

// open_input_stream, and the stream must also seek back to its start: the
// readers that take a file's length or seek in it refuse a pipe here, and a
// folder some systems give a meaningless length for. The file is opened
// without waiting, so a named pipe is refused at once where its open would
// wait for a writer; errno then says ESPIPE.
StdioFile open_input_file(const char* name);

// open_input_file for a file that must be a regular file (the classic
// tools' TAB, DAT, JTY and INF files, and pixdump4's palette): a pipe, a
// device or a folder is refused before a byte is read or waited for.
StdioFile open_regular_input(const char* name);

// Closes the stream now and reports whether everything reached the file:
// 0 when all writes and the close succeeded, non-zero otherwise.
inline int close_stdio_file(StdioFile& file)
{
    FILE* fp = file.release();
    if (fp == nullptr)
        return 0;
    const int had_error = ferror(fp);
    const int close_result = fclose(fp);
    return (had_error != 0 || close_result != 0) ? 1 : 0;
}

#endif
