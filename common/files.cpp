#include "common/files.h"

#include <cstring>
#include <sys/types.h>

#include "common/stdio_file.h"

int32_t file_length(const char* path)
{
    StdioFile file = open_input_file(path);
    if (!file)
        return -1;
    return file_length_opened(file.get());
}

int32_t file_length_opened(FILE* fp)
{
    if (fp == nullptr)
        return -1;
    const long pos = ftell(fp);
    fseek(fp, 0, SEEK_END);
    const long length = ftell(fp);
    fseek(fp, pos, SEEK_SET);
    // The length is a 32-bit quantity throughout the file formats.
    return static_cast<int32_t>(static_cast<uint32_t>(length));
}

namespace {

// Positions of 64 bits: long has 32 on Windows.
int64_t tell_wide(FILE* fp)
{
#ifdef _WIN32
    return _ftelli64(fp);
#else
    return ftello(fp);
#endif
}

int seek_wide(FILE* fp, int64_t pos, int whence)
{
#ifdef _WIN32
    return _fseeki64(fp, pos, whence);
#else
    return fseeko(fp, off_t(pos), whence);
#endif
}

}  // namespace

int64_t file_size_opened(FILE* fp)
{
    if (fp == nullptr)
        return -1;
    const int64_t pos = tell_wide(fp);
    if (pos < 0 || seek_wide(fp, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = tell_wide(fp);
    if (seek_wide(fp, pos, SEEK_SET) != 0)
        return -1;
    return length;
}

const char* filename_from_path(const char* pathname)
{
    if (pathname == nullptr)
        return nullptr;
    // A forward slash wins over a backslash that follows it.
    if (const char* slash = strrchr(pathname, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(pathname, '\\'))
        return backslash + 1;
    return pathname;
}
