// Running a built program as a user would: in a folder of its own, with its
// whole standard output captured as bytes.
#ifndef TESTS_SUPPORT_TOOL_RUN_H
#define TESTS_SUPPORT_TOOL_RUN_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testdata/builders.h"

namespace testing_support {

struct ToolRun {
    int exit_code = -1;  // -1 when the program did not end by exiting
    int signal = 0;      // the signal that ended it, when one did
    std::string out;     // all of standard output
    std::string err;     // all of standard error
    long peak_memory_kib = 0;  // the most memory it held at once (its peak resident set)
};

struct RunOptions {
    // Runs it as the user nobody when the tests run as root, so that file
    // permissions hold for it as they do for a user.
    bool unprivileged = false;
    // Fed to it through a pipe; without it standard input is /dev/null.
    std::optional<pixfmt::Bytes> standard_input;
    // Standard output is a pipe whose reader has gone before the program
    // starts (`| head -1` at its most hasty); nothing is captured.
    bool output_closed = false;
    // Standard output is /dev/full, as a file on a full disk: every write to
    // it fails (ENOSPC); nothing is captured.
    bool output_full = false;
    // Non-zero: no file of the run may grow past this many bytes, as on a
    // disk that fills (a write past it fails with EFBIG).
    unsigned long file_size_limit = 0;
    // Non-zero: its address space may not grow past this many bytes, so
    // that an allocation fails as on a machine without the memory. (Not
    // under the address sanitizer, which reserves far more at its start.)
    unsigned long memory_limit = 0;
    // Non-zero: a run still going after this many seconds is killed
    // (SIGKILL), so that a program that waits fails its test instead of
    // holding up the suite. A bound far above any run's length, no timing.
    unsigned wait_bound_seconds = 0;
};

// Options with `memory_limit` set to `bytes` where the build lets a limit
// hold (not under the address sanitizer): the bound a run that refuses a
// huge input is held to.
RunOptions within_memory(unsigned long bytes);

// Runs `exe` with `args` in the current directory `cwd`.
ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                 const RunOptions& options);
inline ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                        bool unprivileged = false)
{
    RunOptions options;
    options.unprivileged = unprivileged;
    return run_tool(exe, args, cwd, options);
}

// The most memory `exe --version` holds in this build: what the program,
// its libraries and the build's sanitizers take before any work (some 6 MiB
// in a plain build, 60 MiB and more under the address sanitizer). A bound
// on a run's memory is this plus what its work may hold.
long baseline_peak_kib(const std::string& exe);

// What pixdump says, once, when a stop signal ends it.
constexpr const char* kStopped = "pixdump: stopped: no partial file is left; run the same command again to finish\n";

// Starts `exe` with `args` in `cwd`, sends it SIGINT (Ctrl-C) after
// `delay_ms` milliseconds and waits for it to end, however it ends; returns
// all of its standard error.
std::string run_and_interrupt(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                              int delay_ms);

// When PIXDUMP_TEST_WINDOWS_BUILD names the folder of a Windows build, every
// tool runs as its .exe from there under Wine, and its console output, text
// with the platform's newlines, is compared with "\r\n" read as "\n".
bool running_windows_tools();

// The text with every "\r\n" read as "\n"; a lone "\r" (a progress line) stays.
std::string with_unix_newlines(const std::string& text);

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const pixfmt::Bytes& bytes) const;
    // Each file of `files`, by its name in the folder.
    void write(const std::map<std::string, pixfmt::Bytes>& files) const;
    // A file of `size` bytes that are all a hole: an input far larger than
    // memory that costs nothing on disk.
    void write_sparse(const std::string& name, int64_t size) const;
    pixfmt::Bytes read(const std::string& name) const { return pixfmt::read_file(file(name)); }
    // Names of the files and links in the folder and its subfolders, relative to it.
    std::set<std::string> files() const;

private:
    std::string path_;
};

// The names pic0000.bmp ... for the given picture numbers.
std::set<std::string> bmp_names(std::initializer_list<int> numbers);

}  // namespace testing_support

#endif
