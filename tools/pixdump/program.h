// The program's name in its messages, and its exit codes.
#ifndef PIXDUMP_PROGRAM_H
#define PIXDUMP_PROGRAM_H

#include "tools/modern/output_report.h"

constexpr char kProgram[] = "pixdump";

// What a stop signal makes pixdump say, unless a run says more of what is left.
constexpr char kStoppedMessage[] = "pixdump: stopped: no partial file is left; run the same command again to finish\n";

enum PixdumpExit : int {
    PIXDUMP_EXIT_OK = 0,      // every selected picture written (damaged ones included)
    PIXDUMP_EXIT_FAILED = 1,  // an input cannot be read or is no pair, or an output cannot be written
    PIXDUMP_EXIT_USAGE = 2,   // a usage error
};

// The reporter of output results (tools/modern/output_report.h) returns
// these exit codes.
static_assert(PIXDUMP_EXIT_OK == modern::kOutputWritten && PIXDUMP_EXIT_FAILED == modern::kOutputFailed,
              "an output's exit codes are pixdump's");

#endif
