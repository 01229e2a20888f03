// The start of the targets whose code prints its reports (the classic
// drivers and walks): standard output goes to /dev/null, so that the
// reports are exercised, not shown.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsup::silence_stdout();
    return 0;
}
