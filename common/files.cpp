#include "common/files.h"

#include <cstring>
#ifndef _WIN32
#include <sys/types.h>
#endif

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

int64_t file_length_opened64(FILE* fp)
{
    if (fp == nullptr)
        return -1;
#ifdef _WIN32
    const int64_t pos = _ftelli64(fp);
    if (pos < 0 || _fseeki64(fp, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = _ftelli64(fp);
    _fseeki64(fp, pos, SEEK_SET);
#else
    const off_t pos = ftello(fp);
    if (pos < 0 || fseeko(fp, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = ftello(fp);
    fseeko(fp, pos, SEEK_SET);
#endif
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
