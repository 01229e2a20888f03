#include "common/stdio_file.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/name_lookup.h"

namespace {

// Which kinds of file an input opener takes.
enum class InputKind {
    Stream,    // anything that reads: a palette may come from a pipe
    Seekable,  // anything but a pipe or a socket (a device is read as far as it goes)
    Regular,   // a regular file only
};

#ifndef _WIN32
// Whether a file of this mode may be opened as `kind`; *error the errno
// its refusal is said with.
bool kind_taken(mode_t mode, InputKind kind, int* error)
{
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
        *error = ESPIPE;
        return false;
    }
    if (kind == InputKind::Regular && !S_ISREG(mode)) {
        *error = S_ISDIR(mode) ? EISDIR : ENODEV;
        return false;
    }
    return true;
}
#endif

// Opens `path` for reading as raw bytes. A measured input is opened without
// waiting: the open of a named pipe blocks until a writer comes, so it is
// opened non-blocking, refused by what fstat says it is, and only a file
// that is kept goes back to blocking reads.
StdioFile open_input_path(const std::string& path, InputKind kind)
{
#ifdef _WIN32
    // A named pipe there is no file of a folder, and no open of one waits;
    // what the file is shows once it is open.
    StdioFile file = open_stdio_file(path.c_str(), "rb");
    if (file && kind == InputKind::Regular) {
        struct _stat64 st;
        if (_fstat64(_fileno(file.get()), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
            errno = ENODEV;
            return StdioFile();
        }
    }
    return file;
#else
    if (kind == InputKind::Stream)
        return open_stdio_file(path.c_str(), "rb");
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return StdioFile();
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (kind_taken(st.st_mode, kind, &error)) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    FILE* fp = error == 0 ? fdopen(fd, "rb") : nullptr;
    if (fp == nullptr) {
        if (error == 0)
            error = errno;
        close(fd);
        errno = error;
        return StdioFile();
    }
    return StdioFile(fp);
#endif
}

StdioFile open_input(const char* name, InputKind kind)
{
    std::string path;
    if (find_input_file(name, &path) == FILE_LOOKUP_AMBIGUOUS)
        return StdioFile();
    StdioFile file = open_input_path(path, kind);
    if (!file)
        return file;
    const int first = fgetc(file.get());
    if (first == EOF) {
        if (ferror(file.get()))
            return StdioFile();
    } else {
        // Nothing consumed: the byte goes back to the stream.
        ungetc(first, file.get());
    }
    // Back to the start, end-of-file indicator clear.
    if (kind != InputKind::Stream && fseek(file.get(), 0, SEEK_SET) != 0)
        return StdioFile();
    return file;
}

}  // namespace

StdioFile open_input_stream(const char* name)
{
    return open_input(name, InputKind::Stream);
}

StdioFile open_input_file(const char* name)
{
    return open_input(name, InputKind::Seekable);
}

StdioFile open_regular_input(const char* name)
{
    return open_input(name, InputKind::Regular);
}
