#include "tools/modern/output_report.h"

#include <cerrno>
#include <cstdio>

#include "common/output_file.h"
#include "tools/modern/messages.h"

namespace modern {

int report_output(const std::string& program, const std::string& path, int result, int error)
{
    if (result == OUTPUT_OK)
        return kOutputWritten;
    if (result == OUTPUT_STOPPED)
        return kOutputFailed;  // the stop says so itself, once
    if (result == OUTPUT_EXISTS)
        report(program, path, "already exists", "use --force to replace it");
    else if (result == OUTPUT_AMBIGUOUS)
        report(program, path, "two or more files have this name in other letter cases",
               "keep one of them, or give another name");
    else if (result == OUTPUT_NOT_REGULAR)
        report(program, path, "not a regular file", "only a file may take it");
    else
        report_system(program, path, result == OUTPUT_CANNOT_CREATE ? "cannot create" : "cannot write", error);
    return kOutputFailed;
}

int finish_standard_output(const std::string& program, int code)
{
    // A write that failed before (a large one goes out as it is made) left
    // its errno, and the stream's error mark; what is still buffered goes now.
    const bool failed = ferror(stdout) != 0;
    const int earlier = errno;
    errno = 0;
    if (fflush(stdout) == 0 && !failed)
        return code;
    report_system(program, "standard output", "cannot write",
                  errno != 0               ? errno
                  : failed && earlier != 0 ? earlier
                                           : EIO);
    return code == kOutputWritten ? kOutputFailed : code;
}

}  // namespace modern
