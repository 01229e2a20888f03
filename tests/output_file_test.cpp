// Output files appear whole or not at all: every way a write can end leaves
// the folder holding exactly the complete new file, or what it held before.
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/output_file.h"
#include "tests/support/tool_run.h"

using pixfmt::Bytes;
using testing_support::TempDir;

namespace {

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew(5000, 'n');

// Runs `body` in a child process whose files may not grow past `limit`
// bytes, as on a disk that fills; returns the child's exit code.
template <class Body>
int with_file_size_limit(rlim_t limit, Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit r = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(OutputFile, EveryEndingLeavesWholeFilesOnly)
{
    struct Case {
        const char* what;
        OutputMode mode;
        bool existing;     // a file of the name is there before
        rlim_t size_limit; // 0: none
        int result;
        Bytes after;       // the name's content afterwards; empty: no file
    };
    const Case cases[] = {
        {"a new file, in place", OUTPUT_IN_PLACE, false, 0, OUTPUT_OK, kNew},
        {"a new file, by rename", OUTPUT_REPLACE, false, 0, OUTPUT_OK, kNew},
        {"an existing file replaced, in place", OUTPUT_IN_PLACE, true, 0, OUTPUT_OK, kNew},
        {"an existing file replaced, by rename", OUTPUT_REPLACE, true, 0, OUTPUT_OK, kNew},
        {"a full disk, new file in place", OUTPUT_IN_PLACE, false, 1000, OUTPUT_CANNOT_WRITE, {}},
        {"a full disk, new file by rename", OUTPUT_REPLACE, false, 1000, OUTPUT_CANNOT_WRITE, {}},
        {"a full disk keeps the earlier file, in place", OUTPUT_IN_PLACE, true, 1000, OUTPUT_CANNOT_WRITE, kOld},
        {"a full disk keeps the earlier file, by rename", OUTPUT_REPLACE, true, 1000, OUTPUT_CANNOT_WRITE, kOld},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.existing)
            dir.write("out.bin", kOld);
        const std::string path = dir.file("out.bin");
        const int result = with_file_size_limit(c.size_limit != 0 ? c.size_limit : RLIM_INFINITY, [&] {
            int error = -1;
            const int r = save_output_file(path, kNew.data(), kNew.size(), c.mode, &error);
            const bool error_kept = r == OUTPUT_OK ? error == 0 : error == EFBIG;
            return error_kept ? r : 99;
        });
        EXPECT_EQ(result, c.result) << c.what;
        if (c.after.empty()) {
            EXPECT_EQ(dir.files(), std::set<std::string>{}) << c.what;
        } else {
            EXPECT_EQ(dir.files(), std::set<std::string>{"out.bin"}) << c.what;
            EXPECT_EQ(dir.read("out.bin"), c.after) << c.what;
        }
    }
}

TEST(OutputFile, NamesThatCannotTakeTheFile)
{
    for (const OutputMode mode : {OUTPUT_IN_PLACE, OUTPUT_REPLACE}) {
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("a folder").c_str(), 0700), 0);
        int error = 0;
        EXPECT_EQ(save_output_file(dir.file("a folder"), kNew.data(), kNew.size(), mode, &error),
                  OUTPUT_CANNOT_CREATE);
        EXPECT_EQ(error, EISDIR);
        EXPECT_EQ(save_output_file(dir.file("no folder/x"), kNew.data(), kNew.size(), mode, &error),
                  OUTPUT_CANNOT_CREATE);
        EXPECT_EQ(error, ENOENT);
        EXPECT_EQ(dir.files(), std::set<std::string>{}) << "no temporary is left";
    }
}

TEST(OutputFile, InPlaceWritesThroughALinkAsAPlainWriteWould)
{
    TempDir dir;
    dir.write("target", kOld);
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(save_output_file(dir.file("link"), kNew.data(), kNew.size(), OUTPUT_IN_PLACE, nullptr), OUTPUT_OK);
    EXPECT_EQ(dir.read("target"), kNew);
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(OutputFile, ASignalThatEndsTheRunRemovesTheFilesInProgress)
{
    for (const bool existing : {false, true}) {
        TempDir dir;
        if (existing)
            dir.write("b.bin", kOld);
        const pid_t pid = fork();
        if (pid == 0) {
            OutputFile a, b;
            output_open(&a, dir.file("a.bin"), OUTPUT_IN_PLACE);
            output_open(&b, dir.file("b.bin"), OUTPUT_REPLACE);
            output_write(&a, kNew.data(), kNew.size());
            output_write(&b, kNew.data(), kNew.size());
            raise(SIGTERM);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        if (existing) {
            EXPECT_EQ(dir.files(), std::set<std::string>{"b.bin"});
            EXPECT_EQ(dir.read("b.bin"), kOld);
        } else {
            EXPECT_EQ(dir.files(), std::set<std::string>{});
        }
    }
}

// Files that belong together take their names only when each is whole: a
// failed write of either leaves both earlier files, and no temporary.
TEST(OutputFile, FilesCommittedTogetherAppearTogetherOrNotAtAll)
{
    const Bytes small(500, 's');
    struct Case {
        const char* what;
        const Bytes* first;   // written to a.bin
        const Bytes* second;  // written to b.bin
        int result;
        size_t failed;
    };
    const Case cases[] = {
        {"both whole", &small, &small, OUTPUT_OK, 0},
        {"the first cannot be written", &kNew, &small, OUTPUT_CANNOT_WRITE, 0},
        {"the second cannot be written", &small, &kNew, OUTPUT_CANNOT_WRITE, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.bin", kOld);
        dir.write("b.bin", kOld);
        const int result = with_file_size_limit(1000, [&] {
            OutputFile a, b;
            if (output_open(&a, dir.file("a.bin"), OUTPUT_REPLACE) != OUTPUT_OK ||
                output_open(&b, dir.file("b.bin"), OUTPUT_REPLACE) != OUTPUT_OK)
                return 98;
            output_write(&a, c.first->data(), c.first->size());
            output_write(&b, c.second->data(), c.second->size());
            OutputFile* const both[] = {&a, &b};
            size_t failed = 99;
            const int r = output_commit_together(both, 2, &failed);
            if (r != OUTPUT_OK && (failed != c.failed || both[failed]->error != EFBIG))
                return 99;
            return r;
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dir.files(), (std::set<std::string>{"a.bin", "b.bin"})) << c.what;
        const Bytes& after = c.result == OUTPUT_OK ? small : kOld;
        EXPECT_EQ(dir.read("a.bin"), after) << c.what;
        EXPECT_EQ(dir.read("b.bin"), after) << c.what;
    }
}
