#include "common/stdio_file.h"

#include <string>

#include "common/name_lookup.h"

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
