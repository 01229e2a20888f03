/*
 * Keeps a one-line picture count with its rate, redrawn in place on a terminal. progress_start
 * sets the clock, progress_step counts one picture a call even when nothing is shown, and
 * progress_erase blanks the line; the bar's width carries the length of the last line from one
 * call to the next.
 */
#include "tools/pixdump/shared/progress_bar.h"

#include <string>

#include "common/console.h"

namespace pixdump {

ProgressBar progress_start(uint64_t total, bool enabled, FILE* stream)
{
    ProgressBar bar;
    bar.shown = enabled && stream_is_terminal(stream) != 0;
    bar.total = total;
    bar.start = std::chrono::steady_clock::now();
    bar.last_draw = bar.start;
    return bar;
}

void progress_step(ProgressBar* bar, FILE* stream)
{
    ++bar->done;
    if (!bar->shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // At most one draw in 100 ms, except for the last picture, so that the final count shows.
    if (now - bar->last_draw < std::chrono::milliseconds(100) && bar->done != bar->total)
        return;
    bar->last_draw = now;
    const double seconds = std::chrono::duration<double>(now - bar->start).count();
    const unsigned long long rate =
        seconds > 0 ? static_cast<unsigned long long>(double(bar->done) / seconds + 0.5) : 0;
    char line[96];
    const int n =
        snprintf(line, sizeof line, "%llu/%llu pictures, %llu per second", static_cast<unsigned long long>(bar->done),
                 static_cast<unsigned long long>(bar->total), rate);
    std::string text = "\r" + std::string(line);
    // Blanks cover what a longer earlier line would leave behind: 45 characters, then 43, need 2.
    if (size_t(n) < bar->width)
        text += std::string(bar->width - size_t(n), ' ');
    bar->width = size_t(n);
    fputs(text.c_str(), stream);
    fflush(stream);
    bar->drawn = true;
}

void progress_erase(ProgressBar* bar, FILE* stream)
{
    if (!bar->drawn)
        return;
    fputs(("\r" + std::string(bar->width, ' ') + "\r").c_str(), stream);
    fflush(stream);
    bar->drawn = false;
    bar->width = 0;
}

}  // namespace pixdump
