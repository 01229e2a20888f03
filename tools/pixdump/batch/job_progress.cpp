/*
 * Keeps one status line on standard error by overwriting it in place. start_job_progress settles
 * once whether anything is shown and notes the time; each draw hands the elapsed seconds to
 * job_progress_text, which only does the wording. The width of the last line is carried in
 * JobProgress so that the next draw or the end call can blank it.
 */
#include "tools/pixdump/batch/job_progress.h"

#include <cstdio>

#include "common/console.h"

namespace batch {

namespace {

std::string grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Working from the right keeps the earlier positions valid: 1234567 becomes 1234,567 and then
    // 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

JobProgress start_job_progress(uint64_t total, bool enabled)
{
    JobProgress progress;
    progress.shown = enabled && stream_is_terminal(stderr) != 0;
    progress.total = total;
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

std::string job_progress_text(uint64_t done, uint64_t total, double seconds)
{
    std::string text = grouped(done) + " of " + grouped(total) + " pictures";
    if (seconds <= 0 || done == 0)
        return text;
    const double rate = double(done) / seconds;
    text += ", " + grouped(uint64_t(rate + 0.5)) + " a second";
    if (done < total) {
        // 1,000 of 4,000 done in 10 seconds is a rate of 100, so 30 seconds remain, shown as
        // "0:30".
        const uint64_t left = uint64_t(double(total - done) / rate + 0.5);
        char time[32];
        snprintf(time, sizeof time, "%llu:%02llu", static_cast<unsigned long long>(left / 60),
                 static_cast<unsigned long long>(left % 60));
        text += std::string(", ") + time + " left";
    }
    return text;
}

void draw_job_progress(JobProgress* progress, uint64_t done)
{
    if (!progress->shown)
        return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    std::string line = job_progress_text(done, progress->total, seconds);
    // Measured before padding; otherwise the stored width could never shrink.
    const size_t width = line.size();
    if (width < progress->width)
        line += std::string(progress->width - width, ' ');
    progress->width = width;
    fputs((line + "\r").c_str(), stderr);
    fflush(stderr);
}

void end_job_progress(JobProgress* progress)
{
    if (!progress->shown || progress->width == 0)
        return;
    fputs((std::string(progress->width, ' ') + "\r").c_str(), stderr);
    fflush(stderr);
    progress->width = 0;
}

}  // namespace batch
