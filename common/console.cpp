/*
 * Asks the C library whether a stream is a terminal, and starts a progress record with that answer
 * and the present time as last flush.
 */
#include "common/console.h"

#ifdef _WIN32
#include <io.h>
#define PIXDUMP_ISATTY _isatty
#define PIXDUMP_FILENO _fileno
#else
#include <unistd.h>
#define PIXDUMP_ISATTY isatty
#define PIXDUMP_FILENO fileno
#endif

int stream_is_terminal(FILE* fp)
{
    return PIXDUMP_ISATTY(PIXDUMP_FILENO(fp)) ? 1 : 0;
}

ConsoleProgress console_progress_start(FILE* fp)
{
    ConsoleProgress progress;
    progress.terminal = stream_is_terminal(fp) != 0;
    progress.last_flush = std::chrono::steady_clock::now();
    return progress;
}
