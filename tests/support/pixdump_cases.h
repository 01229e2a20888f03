// Cases of pixdump that fail: a usage error (exit code 2, one line that
// points to --help) and a failure (exit code 1 with its messages), each with
// nothing on standard output and no file written.
#ifndef TESTS_SUPPORT_PIXDUMP_CASES_H
#define TESTS_SUPPORT_PIXDUMP_CASES_H

#include <map>
#include <string>
#include <vector>

#include "tests/support/tool_case.h"

namespace testing_support {

const std::string kPixdumpSeeHelp = "; see 'pixdump --help'\n";

// A build with giflib has the animate subcommand too.
#ifdef PIXDUMP_HAVE_GIF
constexpr bool kHasAnimate = true;
#else
constexpr bool kHasAnimate = false;
#endif

// "pixdump: <problem>; see 'pixdump --help'"
inline ToolCase usage(const char* what, std::vector<std::string> args, std::map<std::string, pixfmt::Bytes> inputs,
                      const std::string& problem)
{
    return failing_case(what, std::move(args), std::move(inputs), 2, "pixdump: " + problem + kPixdumpSeeHelp);
}

inline ToolCase failing(const char* what, std::vector<std::string> args, std::map<std::string, pixfmt::Bytes> inputs,
                        const std::string& err)
{
    return failing_case(what, std::move(args), std::move(inputs), 1, err);
}

// A pixdump.json without the lines that record its inputs' sizes and times
// ("tab_bytes", "tab_modified", ...), which differ between two copies of
// the same files.
inline std::string without_input_stamps(const std::string& manifest)
{
    std::string kept;
    for (size_t at = 0; at < manifest.size();) {
        size_t end = manifest.find('\n', at);
        end = end == std::string::npos ? manifest.size() : end + 1;
        const std::string line = manifest.substr(at, end - at);
        bool stamp = false;
        for (const char* input : {"tab", "pixels", "palette"})
            for (const char* field : {"_bytes\": ", "_modified\": "})
                stamp = stamp || line.rfind(std::string("  \"") + input + field, 0) == 0;
        if (!stamp)
            kept += line;
        at = end;
    }
    return kept;
}

}  // namespace testing_support

#endif
