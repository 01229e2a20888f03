// Output files appear whole or not at all: every way a write can end leaves
// the folder holding exactly the complete new file, or what it held before.
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "common/output_internal.h"
#include "common/output_pending.h"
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

namespace {

// What holds the output's name before the run.
enum class Holder { None, File, LinkToFile, LinkToNothing, Pipe, LinkToNull };

// Makes the holder of `name` in `dir`; a pipe gets a reader, returned, so
// that writing to it does not wait.
int make_holder(const TempDir& dir, const std::string& name, Holder holder)
{
    const std::string path = dir.file(name);
    switch (holder) {
    case Holder::None:
        break;
    case Holder::File:
        dir.write(name, kOld);
        break;
    case Holder::LinkToFile:
        dir.write("target", kOld);
        EXPECT_EQ(symlink(dir.file("target").c_str(), path.c_str()), 0);
        break;
    case Holder::LinkToNothing:
        EXPECT_EQ(symlink(dir.file("nothing").c_str(), path.c_str()), 0);
        break;
    case Holder::LinkToNull:
        EXPECT_EQ(symlink("/dev/null", path.c_str()), 0);
        break;
    case Holder::Pipe:
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    return -1;
}

Bytes drain(int fd)
{
    Bytes got;
    unsigned char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        got.insert(got.end(), block, block + n);
    return got;
}

bool is_kind(const std::string& path, mode_t kind)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

// Every mode against every kind of thing under the name: what it returns,
// and afterwards the exact files, their bytes, and that a link or a pipe is
// still the link or pipe it was.
TEST(OutputFile, WhatEachModeDoesWithWhatHoldsTheName)
{
    struct Case {
        const char* what;
        OutputMode mode;
        OutputUse use;
        Holder holder;
        int result;
        const Bytes* content;  // of out.bin (or the link's target); null: the pipe got it, or none
    };
    const Bytes kNothing;
    const Case cases[] = {
        {"new: a free name", OUTPUT_NEW, OUTPUT_ALONE, Holder::None, OUTPUT_OK, &kNew},
        {"new: a file is there", OUTPUT_NEW, OUTPUT_ALONE, Holder::File, OUTPUT_EXISTS, &kOld},
        {"new: a link to a file", OUTPUT_NEW, OUTPUT_ALONE, Holder::LinkToFile, OUTPUT_EXISTS, &kOld},
        {"new: a link to nothing", OUTPUT_NEW, OUTPUT_ALONE, Holder::LinkToNothing, OUTPUT_EXISTS, nullptr},
        {"new: a pipe, alone, written through", OUTPUT_NEW, OUTPUT_ALONE, Holder::Pipe, OUTPUT_OK, nullptr},
        {"new: a pipe among others", OUTPUT_NEW, OUTPUT_WITH_OTHERS, Holder::Pipe, OUTPUT_NOT_REGULAR, nullptr},
        {"new in place: a free name", OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, Holder::None, OUTPUT_OK, &kNew},
        {"new in place: a file is there", OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, Holder::File, OUTPUT_EXISTS, &kOld},
        {"new in place: a link to a file", OUTPUT_NEW_IN_PLACE, OUTPUT_ALONE, Holder::LinkToFile, OUTPUT_EXISTS,
         &kOld},
        {"new in place: a link to nothing", OUTPUT_NEW_IN_PLACE, OUTPUT_ALONE, Holder::LinkToNothing, OUTPUT_EXISTS,
         nullptr},
        {"new in place: a pipe among others", OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, Holder::Pipe,
         OUTPUT_NOT_REGULAR, nullptr},
        {"replace: a free name", OUTPUT_REPLACE, OUTPUT_ALONE, Holder::None, OUTPUT_OK, &kNew},
        {"replace: a file", OUTPUT_REPLACE, OUTPUT_WITH_OTHERS, Holder::File, OUTPUT_OK, &kNew},
        {"replace: a link is followed", OUTPUT_REPLACE, OUTPUT_WITH_OTHERS, Holder::LinkToFile, OUTPUT_OK, &kNew},
        {"replace: a link to nothing", OUTPUT_REPLACE, OUTPUT_ALONE, Holder::LinkToNothing, OUTPUT_CANNOT_CREATE,
         nullptr},
        {"replace: a pipe, alone, written through", OUTPUT_REPLACE, OUTPUT_ALONE, Holder::Pipe, OUTPUT_OK, nullptr},
        {"replace: a pipe among others", OUTPUT_REPLACE, OUTPUT_WITH_OTHERS, Holder::Pipe, OUTPUT_NOT_REGULAR,
         nullptr},
        {"replace: a link to a device, alone", OUTPUT_REPLACE, OUTPUT_ALONE, Holder::LinkToNull, OUTPUT_OK, nullptr},
        {"replace: a link to a device among others", OUTPUT_REPLACE, OUTPUT_WITH_OTHERS, Holder::LinkToNull,
         OUTPUT_NOT_REGULAR, nullptr},
        {"in place: a pipe, written through", OUTPUT_IN_PLACE, OUTPUT_ALONE, Holder::Pipe, OUTPUT_OK, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const int reader = make_holder(dir, "out.bin", c.holder);
        const std::set<std::string> before = dir.files();
        int error = 0;
        EXPECT_EQ(save_output_file(dir.file("out.bin"), kNew.data(), kNew.size(), c.mode, &error, c.use), c.result)
            << c.what << ": " << strerror(error);
        std::set<std::string> expected = before;
        if (c.holder == Holder::None && c.result == OUTPUT_OK)
            expected.insert("out.bin");
        EXPECT_EQ(dir.files(), expected) << c.what << ": no temporary left";
        const std::string content_of = c.holder == Holder::LinkToFile ? "target" : "out.bin";
        if (c.content != nullptr) {
            EXPECT_TRUE(dir.read(content_of) == *c.content) << c.what;
        }
        if (c.holder == Holder::Pipe) {
            EXPECT_TRUE(is_kind(dir.file("out.bin"), S_IFIFO)) << c.what;
            EXPECT_TRUE(drain(reader) == (c.result == OUTPUT_OK ? kNew : kNothing)) << c.what;
            close(reader);
        }
        if (c.holder == Holder::LinkToFile || c.holder == Holder::LinkToNothing || c.holder == Holder::LinkToNull) {
            EXPECT_TRUE(is_kind(dir.file("out.bin"), S_IFLNK)) << c.what;
        }
    }
}

// The data's names ignore letter case: an output whose name is there in
// another case is that file, refused or replaced under its own name, in
// the modes of the modern programs; the classic tools' mode and the new
// files of an extraction take the name as given. Two files of the name in
// other cases are no choice to make.
TEST(OutputFile, ANameInAnotherLetterCaseIsThatFile)
{
    const struct {
        const char* what;
        std::vector<const char*> there;  // each holding kOld
        OutputMode mode;
        int result;
        std::map<std::string, Bytes> after;  // the whole folder
    } cases[] = {
        {"new: refused", {"OUT.BIN"}, OUTPUT_NEW, OUTPUT_EXISTS, {{"OUT.BIN", kOld}}},
        {"replace: under its own name", {"OUT.BIN"}, OUTPUT_REPLACE, OUTPUT_OK, {{"OUT.BIN", kNew}}},
        {"replace: the name as given first", {"OUT.BIN", "out.bin"}, OUTPUT_REPLACE, OUTPUT_OK,
         {{"OUT.BIN", kOld}, {"out.bin", kNew}}},
        {"replace: two in other cases", {"OUT.BIN", "Out.Bin"}, OUTPUT_REPLACE, OUTPUT_AMBIGUOUS,
         {{"OUT.BIN", kOld}, {"Out.Bin", kOld}}},
        {"new: two in other cases", {"OUT.BIN", "Out.Bin"}, OUTPUT_NEW, OUTPUT_AMBIGUOUS,
         {{"OUT.BIN", kOld}, {"Out.Bin", kOld}}},
        {"in place (the classic tools): as given", {"OUT.BIN"}, OUTPUT_IN_PLACE, OUTPUT_OK,
         {{"OUT.BIN", kOld}, {"out.bin", kNew}}},
        {"new in place: as given", {"OUT.BIN"}, OUTPUT_NEW_IN_PLACE, OUTPUT_OK, {{"OUT.BIN", kOld}, {"out.bin", kNew}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const char* name : c.there)
            dir.write(std::string("d/") + name, kOld);
        OutputFile out;
        int result = output_open(&out, dir.file("d/out.bin"), c.mode);
        if (result == OUTPUT_OK)
            result = output_write(&out, kNew.data(), kNew.size());
        if (result == OUTPUT_OK)
            result = output_commit(&out);
        EXPECT_EQ(result, c.result) << c.what;
        std::map<std::string, Bytes> after;
        for (const std::string& name : dir.files())
            after[name.substr(2)] = dir.read(name);
        EXPECT_EQ(after, c.after) << c.what;
        if (c.result == OUTPUT_OK || c.result == OUTPUT_EXISTS) {
            EXPECT_EQ(out.path, dir.file(std::string("d/") + (c.after.count("out.bin") ? "out.bin" : "OUT.BIN")))
                << c.what << ": messages name the file written";
        }
    }
}

// Between open and commit the name changes hands: a replacing output does
// not rename over a pipe that came meanwhile, and a new one does not take a
// name another run took first; the other's file stays, nothing of ours.
TEST(OutputFile, TheNameIsLookedAtAgainWhenTheFileIsPutInPlace)
{
    {
        TempDir dir;
        dir.write("out.bin", kOld);
        OutputFile out;
        ASSERT_EQ(output_open(&out, dir.file("out.bin"), OUTPUT_REPLACE), OUTPUT_OK);
        ASSERT_EQ(output_write(&out, kNew.data(), kNew.size()), OUTPUT_OK);
        ASSERT_EQ(unlink(dir.file("out.bin").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file("out.bin").c_str(), 0600), 0);
        EXPECT_EQ(output_commit(&out), OUTPUT_NOT_REGULAR);
        EXPECT_EQ(dir.files(), std::set<std::string>{"out.bin"});
        EXPECT_TRUE(is_kind(dir.file("out.bin"), S_IFIFO));
    }
    for (const OutputMode mode : {OUTPUT_NEW, OUTPUT_NEW_IN_PLACE}) {
        // Two runs after one name: the first to commit (or create) wins whole.
        TempDir dir;
        OutputFile first, second;
        ASSERT_EQ(output_open(&first, dir.file("out.bin"), mode), OUTPUT_OK);
        const int opened = output_open(&second, dir.file("out.bin"), mode);
        if (mode == OUTPUT_NEW_IN_PLACE) {
            EXPECT_EQ(opened, OUTPUT_EXISTS);
        } else {
            ASSERT_EQ(opened, OUTPUT_OK);
            ASSERT_EQ(output_write(&second, kOld.data(), kOld.size()), OUTPUT_OK);
        }
        ASSERT_EQ(output_write(&first, kNew.data(), kNew.size()), OUTPUT_OK);
        EXPECT_EQ(output_commit(&first), OUTPUT_OK);
        if (mode == OUTPUT_NEW) {
            EXPECT_EQ(output_commit(&second), OUTPUT_EXISTS);
        }
        EXPECT_EQ(dir.files(), std::set<std::string>{"out.bin"});
        EXPECT_TRUE(dir.read("out.bin") == kNew);
    }
}

// Without O_TMPFILE a new file is written under a temporary name and
// published by a rename that refuses a taken name; where the file system
// has no such rename, by a hard link; where it has no hard links either, over
// a placeholder taken by an exclusive create. Each way, a file another run
// puts under the name before the commit stays as it was, and nothing of ours
// is left; with the name still free, the file takes it whole.
TEST(OutputFile, EveryWayOfPublishingANewFileLeavesAnotherRunsFile)
{
    using output_internal::OutputSystem;
    struct Way {
        const char* what;
        OutputSystem system;
    };
    const Way ways[] = {
        {"a rename that refuses a taken name", {false, true, true}},
        {"a hard link", {false, false, true}},
        {"a placeholder", {false, false, false}},
    };
    for (const Way& way : ways) {
        for (const bool raced : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (raced ? ", the name taken meanwhile" : ", the name free"));
            TempDir dir;
            OutputFile out;
            ASSERT_EQ(output_internal::output_open_on(&out, dir.file("out.bin"), OUTPUT_NEW, OUTPUT_ALONE, nullptr,
                                                      way.system),
                      OUTPUT_OK);
            ASSERT_EQ(output_write(&out, kNew.data(), kNew.size()), OUTPUT_OK);
            ASSERT_FALSE(out.unnamed);
            ASSERT_EQ(dir.files().size(), 1u) << "written under a temporary name";
            if (raced)
                dir.write("out.bin", kOld);
            EXPECT_EQ(output_internal::output_commit_on(&out, way.system), raced ? OUTPUT_EXISTS : OUTPUT_OK);
            if (raced) {
                EXPECT_EQ(out.error, EEXIST);
            }
            EXPECT_EQ(dir.files(), std::set<std::string>{"out.bin"});
            EXPECT_TRUE(dir.read("out.bin") == (raced ? kOld : kNew));
        }
    }
}

// A file written under a temporary and closed, not yet renamed into place
// (outputs committed together are all closed first): a stop signal then
// removes the temporary, known by its inode and change time, and leaves the
// earlier file of the name; a file someone else renamed onto the
// temporary's name meanwhile stays.
TEST(OutputFile, ASignalRemovesTemporariesClosedButNotYetPlaced)
{
    using output_internal::OutputSystem;
    const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    struct Case {
        const char* what;
        OutputMode mode;
        bool existing;  // a file of the name is there before
        bool swapped;   // another file is renamed onto the temporary's name after the close
    };
    const Case cases[] = {
        {"replacing a file", OUTPUT_REPLACE, true, false},
        {"a free name, by rename", OUTPUT_REPLACE, false, false},
        {"a new file without O_TMPFILE", OUTPUT_NEW, false, false},
        {"replacing a file, the temporary swapped", OUTPUT_REPLACE, true, true},
        {"a new file, the temporary swapped", OUTPUT_NEW, false, true},
    };
    const OutputSystem no_unnamed_files = {false, true, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.existing)
            dir.write("out.bin", kOld);
        dir.write("theirs", theirs);
        const pid_t pid = fork();
        if (pid == 0) {
            OutputFile out;
            if (output_internal::output_open_on(&out, dir.file("out.bin"), c.mode, OUTPUT_ALONE, nullptr,
                                                no_unnamed_files) != OUTPUT_OK ||
                output_write(&out, kNew.data(), kNew.size()) != OUTPUT_OK || out.temp_path.empty() ||
                output_internal::close_output(&out) != OUTPUT_OK)
                _exit(1);
            if (c.swapped && rename(dir.file("theirs").c_str(), out.temp_path.c_str()) != 0)
                _exit(2);
            raise(SIGTERM);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::set<std::string> left = dir.files();
        if (c.existing) {
            EXPECT_EQ(left.erase("out.bin"), 1u);
            EXPECT_TRUE(dir.read("out.bin") == kOld);
        }
        if (c.swapped) {
            ASSERT_EQ(left.size(), 1u) << "the other's file under the temporary's name";
            EXPECT_TRUE(dir.read(*left.begin()) == theirs);
        } else {
            EXPECT_EQ(left, std::set<std::string>{"theirs"});
        }
    }
}

// A batch's files go when it is dropped, or when a signal ends the run,
// but only those that are still the files it made; kept, they stay.
TEST(OutputFile, ABatchStandsOrFallsTogether)
{
    for (const bool kept : {false, true}) {
        TempDir dir;
        {
            OutputBatch batch;
            for (const char* name : {"a.bin", "b.bin"})
                ASSERT_EQ(save_output_file(dir.file(name), kNew.data(), kNew.size(), OUTPUT_NEW_IN_PLACE, nullptr,
                                           OUTPUT_WITH_OTHERS, &batch),
                          OUTPUT_OK);
            // Someone else's file under a name the batch made.
            ASSERT_EQ(unlink(dir.file("b.bin").c_str()), 0);
            dir.write("b.bin", kOld);
            if (kept)
                output_batch_keep(&batch);
        }
        EXPECT_EQ(dir.files(), kept ? (std::set<std::string>{"a.bin", "b.bin"}) : std::set<std::string>{"b.bin"});
        EXPECT_TRUE(dir.read("b.bin") == kOld);
    }
    TempDir dir;
    dir.write("theirs.bin", kOld);
    const pid_t pid = fork();
    if (pid == 0) {
        OutputBatch batch;
        save_output_file(dir.file("a.bin"), kNew.data(), kNew.size(), OUTPUT_NEW_IN_PLACE, nullptr, OUTPUT_WITH_OTHERS,
                         &batch);
        OutputFile open_one;
        output_open(&open_one, dir.file("b.bin"), OUTPUT_NEW_IN_PLACE, OUTPUT_WITH_OTHERS, &batch);
        output_write(&open_one, kNew.data(), kNew.size());
        raise(SIGINT);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_EQ(dir.files(), std::set<std::string>{"theirs.bin"});
}

// A batch and the file that marks it complete (its manifest) are committed
// as one step: the mark placed, the batch is kept; the mark's name taken by
// another run meanwhile, the batch is not, and goes when it is dropped; while
// a stop signal is ending the run (on another thread), the mark is not
// placed at all, and the batch is left for the handler to remove.
TEST(OutputFile, ABatchIsKeptWithTheFileThatMarksItComplete)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the mark's name taken" : "the mark placed");
        TempDir dir;
        {
            OutputBatch batch;
            ASSERT_EQ(save_output_file(dir.file("a.bin"), kNew.data(), kNew.size(), OUTPUT_NEW_IN_PLACE, nullptr,
                                       OUTPUT_WITH_OTHERS, &batch),
                      OUTPUT_OK);
            OutputFile mark;
            ASSERT_EQ(output_open(&mark, dir.file("mark"), OUTPUT_NEW), OUTPUT_OK);
            ASSERT_EQ(output_write(&mark, kNew.data(), kNew.size()), OUTPUT_OK);
            if (taken)
                dir.write("mark", kOld);
            EXPECT_EQ(output_commit_and_keep(&mark, &batch), taken ? OUTPUT_EXISTS : OUTPUT_OK);
        }
        EXPECT_EQ(dir.files(), taken ? std::set<std::string>{"mark"} : (std::set<std::string>{"a.bin", "mark"}));
        EXPECT_TRUE(dir.read("mark") == (taken ? kOld : kNew));
    }
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        OutputBatch batch;
        save_output_file(dir.file("a.bin"), kNew.data(), kNew.size(), OUTPUT_NEW_IN_PLACE, nullptr, OUTPUT_WITH_OTHERS,
                         &batch);
        OutputFile mark;
        if (output_open(&mark, dir.file("mark"), OUTPUT_NEW) != OUTPUT_OK ||
            output_write(&mark, kNew.data(), kNew.size()) != OUTPUT_OK)
            _exit(1);
        output_internal::g_stopping.store(true);
        _exit(output_commit_and_keep(&mark, &batch) == OUTPUT_STOPPED ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dir.files(), std::set<std::string>{"a.bin"});
}

// Stopped while writing through a pipe, or failing through a link to a full
// device, an output leaves the pipe or the link: it did not make them.
TEST(OutputFile, WhatIsWrittenThroughIsNeverRemoved)
{
    for (const OutputMode mode : {OUTPUT_IN_PLACE, OUTPUT_REPLACE}) {
        TempDir dir;
        ASSERT_EQ(symlink("/dev/full", dir.file("full").c_str()), 0);
        int error = 0;
        EXPECT_EQ(save_output_file(dir.file("full"), kNew.data(), kNew.size(), mode, &error), OUTPUT_CANNOT_WRITE);
        EXPECT_EQ(error, ENOSPC);
        EXPECT_TRUE(is_kind(dir.file("full"), S_IFLNK));
        EXPECT_EQ(dir.files(), std::set<std::string>{"full"});

        const int reader = make_holder(dir, "pipe", Holder::Pipe);
        const pid_t pid = fork();
        if (pid == 0) {
            OutputFile out;
            output_open(&out, dir.file("pipe"), mode);
            output_write(&out, kNew.data(), kNew.size());
            raise(SIGTERM);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        EXPECT_TRUE(is_kind(dir.file("pipe"), S_IFIFO));
        EXPECT_TRUE(drain(reader) == kNew);
        close(reader);
    }
}

// New files committed together take their names all or none: when another
// run took the second name meanwhile, the first, just placed, goes again,
// and the other's file stays.
TEST(OutputFile, NewFilesCommittedTogetherAreAllOrNone)
{
    TempDir dir;
    OutputFile a, b;
    ASSERT_EQ(output_open(&a, dir.file("a.bin"), OUTPUT_NEW, OUTPUT_WITH_OTHERS), OUTPUT_OK);
    ASSERT_EQ(output_open(&b, dir.file("b.bin"), OUTPUT_NEW, OUTPUT_WITH_OTHERS), OUTPUT_OK);
    ASSERT_EQ(output_write(&a, kNew.data(), kNew.size()), OUTPUT_OK);
    ASSERT_EQ(output_write(&b, kNew.data(), kNew.size()), OUTPUT_OK);
    dir.write("b.bin", kOld);
    OutputFile* const both[] = {&a, &b};
    size_t failed = 99;
    EXPECT_EQ(output_commit_together(both, 2, &failed), OUTPUT_EXISTS);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(dir.files(), std::set<std::string>{"b.bin"});
    EXPECT_TRUE(dir.read("b.bin") == kOld);
}

TEST(OutputFile, ARemovedStaleFileIsARegularFileOnly)
{
    TempDir dir;
    dir.write("stale", kOld);
    dir.write("target", kOld);
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("nothing").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"stale", OUTPUT_OK},
        {"absent", OUTPUT_OK},
        {"link", OUTPUT_NOT_REGULAR},
        {"dangling", OUTPUT_NOT_REGULAR},
        {"folder", OUTPUT_NOT_REGULAR},
        {"pipe", OUTPUT_NOT_REGULAR},
    };
    for (const auto& c : cases) {
        std::error_code error = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(output_remove_stale(dir.file(c.name), &error), c.result) << c.name;
        EXPECT_FALSE(error) << c.name;
    }
    EXPECT_EQ(dir.files(), (std::set<std::string>{"target", "link", "dangling", "pipe"}));
    EXPECT_EQ(dir.read("target"), kOld);
    struct stat st;
    EXPECT_TRUE(stat(dir.file("folder").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    // A file the run may not remove stays, and says why.
    ASSERT_EQ(mkdir(dir.file("folder/locked").c_str(), 0700), 0);
    const std::string kept = dir.file("folder/locked/kept");
    ASSERT_EQ(close(open(kept.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(chmod(dir.file("folder/locked").c_str(), 0500), 0);
    std::error_code error;
    const int removed = output_remove_stale(kept, &error);
    chmod(dir.file("folder/locked").c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_EQ(removed, OUTPUT_CANNOT_REMOVE);
        EXPECT_EQ(error, std::errc::permission_denied);
        EXPECT_EQ(access(kept.c_str(), F_OK), 0);
    }
}

TEST(OutputFile, ARemovedStaleFolderTakesItsLinksNotWhatTheyLeadTo)
{
    TempDir dir;
    dir.write("kept/target", kOld);
    ASSERT_EQ(mkdir(dir.file("partial").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("partial/inner").c_str(), 0700), 0);
    dir.write("partial/pic0000.png", kNew);
    dir.write("partial/inner/x", kNew);
    ASSERT_EQ(symlink(dir.file("kept").c_str(), dir.file("partial/to folder").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("kept").c_str(), dir.file("link").c_str()), 0);
    for (const char* name : {"partial", "absent", "link"}) {
        std::error_code error = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(output_remove_stale_folder(dir.file(name), &error), OUTPUT_OK) << name;
        EXPECT_FALSE(error) << name;
    }
    EXPECT_EQ(dir.files(), std::set<std::string>{"kept/target"});
    EXPECT_EQ(dir.read("kept/target"), kOld);
}
