#include "fuzz/fuzz_support.h"

#include "formats/writers.h"

#include <unistd.h>

namespace fuzzsup {

std::string work_dir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/pixdump-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            abort();
        return std::string(made);
    }();
    return dir;
}

std::string write_work_file(const std::string& name, const Bytes& bytes)
{
    const std::string path = work_dir() + "/" + name;
    pixfmt::write_file(path, bytes);  // a failure throws, which ends the fuzzer
    return path;
}

void silence_stdout()
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
}

FILE* open_memory_stream(const Bytes& bytes)
{
    // fmemopen cannot take an empty buffer everywhere; a temporary file can.
    FILE* fp = tmpfile();
    if (fp == nullptr)
        abort();
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size())
        abort();
    rewind(fp);
    return fp;
}

}  // namespace fuzzsup
