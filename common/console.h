// Showing carriage-return progress lines on a console. Into a pipe or a
// file standard output stays fully buffered; on a terminal the line is
// flushed as it changes, at most a few dozen times a second.
#ifndef COMMON_CONSOLE_H
#define COMMON_CONSOLE_H

#include <chrono>
#include <cstdio>

// Non-zero when the stream is an interactive terminal.
int stream_is_terminal(FILE* fp);

struct ConsoleProgress {
    bool terminal = false;
    std::chrono::steady_clock::time_point last_flush{};
};

ConsoleProgress console_progress_start(FILE* fp);

// Call after printing a progress line.
inline void console_progress_shown(ConsoleProgress& progress, FILE* fp)
{
    if (!progress.terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - progress.last_flush >= std::chrono::milliseconds(40)) {
        fflush(fp);
        progress.last_flush = now;
    }
}

#endif
