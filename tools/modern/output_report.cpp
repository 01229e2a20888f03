#include "tools/modern/output_report.h"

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

}  // namespace modern
