// The one reporter of what became of an output file (common/output_file.h)
// in the modern programs: its message, and the exit code that goes with it.
#ifndef TOOLS_MODERN_OUTPUT_REPORT_H
#define TOOLS_MODERN_OUTPUT_REPORT_H

#include <string>

namespace modern {

// The exit codes of a run whose outputs were all written, and of one whose
// output failed.
constexpr int kOutputWritten = 0;
constexpr int kOutputFailed = 1;

// Says what became of the output `path`, whose output function returned
// `result` (an OutputResult) with `error` (its errno) set:
//   OUTPUT_OK             nothing said; returns kOutputWritten
//   OUTPUT_CANNOT_CREATE  "<program>: <path>: cannot create: <reason>"
//   OUTPUT_CANNOT_WRITE   "<program>: <path>: cannot write: <reason>"
//   OUTPUT_EXISTS         "<program>: <path>: already exists: use --force to replace it"
//   OUTPUT_NOT_REGULAR    "<program>: <path>: not a regular file: only a file may take it"
//   OUTPUT_AMBIGUOUS      "<program>: <path>: two or more files have this name in other letter
//                         cases: keep one of them, or give another name"
//   OUTPUT_STOPPED        nothing said: the stop says it once (output_say_on_stop)
// each failure returning kOutputFailed; the reason is the system's text for
// `error` (messages.h).
int report_output(const std::string& program, const std::string& path, int result, int error);

// The end of a run that prints on standard output (list's table and JSON,
// a palette, a completion script): `code` when all it printed got there;
// else (a full disk, a failing device) "<program>: standard output: cannot
// write: <reason>" and kOutputFailed, so that `list --json > FILE` never
// leaves a cut file behind an exit code of 0. A pipe whose reader has gone
// ends the program before this, as it ends any filter.
int finish_standard_output(const std::string& program, int code);

}  // namespace modern

#endif
