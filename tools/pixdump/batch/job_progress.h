// The one progress line of a game-folder run on standard error: pictures
// done of all, the rate, the time left, redrawn by the calling thread a few
// times a second while the workers count pictures up. Only where standard
// error is a terminal and the run is not quiet.
#ifndef PIXDUMP_BATCH_JOB_PROGRESS_H
#define PIXDUMP_BATCH_JOB_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace batch {

struct JobProgress {
    bool shown = false;
    uint64_t total = 0;
    std::chrono::steady_clock::time_point start{};
    size_t width = 0;  // of the line drawn last
};

JobProgress start_job_progress(uint64_t total, bool enabled);

// "1,234 of 80,000 pictures, 3,210 a second, 0:24 left"
std::string job_progress_text(uint64_t done, uint64_t total, double seconds);

// Draws the line for `done` pictures; the cursor is left at its start, so
// that a message written meanwhile begins on a clean column.
void draw_job_progress(JobProgress* progress, uint64_t done);

// Erases the line.
void end_job_progress(JobProgress* progress);

}  // namespace batch

#endif
