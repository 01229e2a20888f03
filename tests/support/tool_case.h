// One run of a program on a fixture folder, checked whole: every byte of
// standard output, the exit code, the exact set of files afterwards, and
// input files unchanged.
#ifndef TESTS_SUPPORT_TOOL_CASE_H
#define TESTS_SUPPORT_TOOL_CASE_H

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tool_run.h"

namespace testing_support {

struct ToolCase {
    std::string what;
    std::vector<std::string> args;
    std::map<std::string, pixfmt::Bytes> inputs;
    std::string out;
    int exit_code = 0;
    std::set<std::string> written = {};           // files the run leaves besides the inputs
    std::function<void(const TempDir&)> prepare = nullptr;  // links or folders made before the run
    bool unprivileged = false;                    // run as a user whom permissions bind
    bool posix_only = false;                      // its fault can be made only on POSIX (/dev/full)
    std::optional<pixfmt::Bytes> standard_input = std::nullopt;  // fed through a pipe
    std::string err = std::string();              // all of standard error
    unsigned wait_bound_seconds = 0;              // RunOptions::wait_bound_seconds
};

// The case with its fault made by POSIX means: under Wine a link to
// /dev/full is a device that cannot be removed, unlike a file on a full disk,
// and a pipe behind a file name is no pipe to the Windows program.
inline ToolCase posix_only(ToolCase c)
{
    c.posix_only = true;
    return c;
}

// A case that fails with `exit_code`: nothing on standard output, only
// `err` on standard error, no file written.
inline ToolCase failing_case(const char* what, std::vector<std::string> args,
                             std::map<std::string, pixfmt::Bytes> inputs, int exit_code, const std::string& err)
{
    ToolCase c{what, std::move(args), std::move(inputs), "", exit_code};
    c.err = err;
    return c;
}

// Success where `text` holds `part`; else a failure that shows the whole
// text. EXPECT_TRUE(contains(run.err, "...")) for a line among others.
::testing::AssertionResult contains(const std::string& text, const std::string& part);

// Runs the case in a fresh folder; returns the folder's path contents via
// `check`, called before the folder is removed, for further comparisons.
void expect_tool_case(const std::string& exe, const ToolCase& c,
                      const std::function<void(const TempDir&)>& check = nullptr);

}  // namespace testing_support

#endif
