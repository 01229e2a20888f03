#include "tests/support/tool_case.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace testing_support {

void expect_tool_case(const std::string& exe, const ToolCase& c, const std::function<void(const TempDir&)>& check)
{
    // Permissions are a POSIX user's; the Windows tools run under Wine as root.
    if ((c.unprivileged || c.posix_only) && running_windows_tools())
        return;
    TempDir dir;
    for (const auto& [name, bytes] : c.inputs)
        dir.write(name, bytes);
    if (c.prepare)
        c.prepare(dir);
    RunOptions options;
    options.unprivileged = c.unprivileged;
    options.standard_input = c.standard_input;
    options.wait_bound_seconds = c.wait_bound_seconds;
    const ToolRun run = run_tool(exe, c.args, dir.path(), options);
    EXPECT_EQ(run.out, c.out) << c.what;
    // Wine may add notes of its own on standard error.
    if (!running_windows_tools()) {
        EXPECT_EQ(run.err, c.err) << c.what;
    }
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    std::set<std::string> expected = c.written;
    for (const auto& [name, bytes] : c.inputs) {
        expected.insert(name);
        // An input the case made unreadable is read back by its owner, who
        // is not root on every machine: its owner may read it again.
        struct stat status {};
        if (stat(dir.file(name).c_str(), &status) == 0 && (status.st_mode & S_IRUSR) == 0)
            chmod(dir.file(name).c_str(), status.st_mode | S_IRUSR);
        EXPECT_EQ(dir.read(name), bytes) << c.what << ": input " << name << " changed";
    }
    EXPECT_EQ(dir.files(), expected) << c.what;
    if (check)
        check(dir);
}

::testing::AssertionResult contains(const std::string& text, const std::string& part)
{
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << part << "\" in:\n" << text;
}

}  // namespace testing_support
