// Owner of a C stdio stream. The file formats are read through stdio on
// purpose: the 4bpp walk depends on its end-of-file indicator, which is set
// only when a read finds no more data.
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
// opened or read at all. Some systems open a folder for reading and fail
// only at the first read, and report a meaningless length for it: such a
// stream is refused here, so that it is reported as a file that cannot be
// opened instead of being measured and loaded.
inline StdioFile open_input_file(const char* name)
{
    StdioFile file = open_stdio_file(name, "rb");
    if (!file)
        return file;
    if (fgetc(file.get()) == EOF && ferror(file.get()))
        return StdioFile();
    // Back to the start, end-of-file indicator clear, nothing consumed.
    if (fseek(file.get(), 0, SEEK_SET) != 0)
        return StdioFile();
    return file;
}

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
