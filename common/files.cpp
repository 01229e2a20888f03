#include "common/files.h"

#include <cstring>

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
