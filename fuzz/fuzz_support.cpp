#include "fuzz/fuzz_support.h"

#include "testdata/builders.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace fuzzsup {

namespace {

std::string make_work_dir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pixdump-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    return pattern;
}

void remove_work_dir()
{
    std::error_code ec;
    std::filesystem::remove_all(work_dir(), ec);
}

}  // namespace

std::string work_dir()
{
    static const std::string dir = make_work_dir();
    // Registered once the folder's name is made, so that it is removed
    // before the name is destroyed at exit.
    static const int removed_at_exit = atexit(remove_work_dir);
    static_cast<void>(removed_at_exit);
    return dir;
}

std::string write_work_file(const std::string& name, const Bytes& bytes)
{
    const std::string path = work_dir() + "/" + name;
    pixfmt::write_file(path, bytes);  // a failure throws, which ends the fuzzer
    return path;
}

PairFiles write_pair_files(const uint8_t* data, size_t size, size_t max_tab, const std::string& data_ext)
{
    TwoFiles two = split_two_files(data, size, max_tab);
    PairFiles files;
    files.tab = std::move(two.first);
    files.data = std::move(two.second);
    files.tab_path = write_work_file("f.tab", files.tab);
    files.data_path = write_work_file("f." + data_ext, files.data);
    return files;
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
