#include "common/stdio_file.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/name_lookup.h"

namespace {

// A file of its own that goes when it is closed.
StdioFile open_temporary_file()
{
#ifdef _WIN32
    // The C library's tmpfile() makes its file at the root of the drive,
    // where a user often may not write; the user's temporary folder is his.
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "pxd", 0, name) == 0) {
        errno = EACCES;
        return StdioFile();
    }
    // "D": removed when closed.
    return open_stdio_file(name, "w+bD");
#else
    return StdioFile(tmpfile());
#endif
}

}  // namespace

StdioFile open_input_stream(const char* name)
{
    std::string path;
    if (find_input_file(name, &path) == FILE_LOOKUP_AMBIGUOUS)
        return StdioFile();
    StdioFile file = open_stdio_file(path.c_str(), "rb");
    if (!file)
        return file;
    const int first = fgetc(file.get());
    if (first == EOF)
        return ferror(file.get()) ? StdioFile() : std::move(file);
    // Nothing consumed: the byte goes back to the stream.
    ungetc(first, file.get());
    return file;
}

StdioFile open_input_file(const char* name)
{
    StdioFile file = open_input_stream(name);
    // Back to the start, end-of-file indicator clear.
    if (file && fseek(file.get(), 0, SEEK_SET) != 0)
        return StdioFile();
    return file;
}

StdioFile open_memory_stream(const unsigned char* data, size_t size)
{
    StdioFile file = open_temporary_file();
    if (!file)
        return file;
    if ((size > 0 && fwrite(data, 1, size, file.get()) != size) || fflush(file.get()) != 0 ||
        fseek(file.get(), 0, SEEK_SET) != 0) {
        if (errno == 0)
            errno = EIO;
        return StdioFile();
    }
    return file;
}
