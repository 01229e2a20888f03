// The one-line progress bar on standard error: pictures done of the total
// and pictures per second, redrawn at most 10 times a second. Only where
// standard error is a terminal and the run is not quiet; otherwise every
// call does nothing.
#ifndef PIXDUMP_PROGRESS_BAR_H
#define PIXDUMP_PROGRESS_BAR_H

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace pixdump {

struct ProgressBar {
    bool shown = false;  // drawing at all
    bool drawn = false;  // a line stands on the terminal now
    uint64_t total = 0;
    uint64_t done = 0;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point last_draw{};
    size_t width = 0;  // of the line drawn last, for erasing it
};

// A bar for `total` pictures, drawn when `enabled` and `stream` is a terminal.
ProgressBar progress_start(uint64_t total, bool enabled, FILE* stream = stderr);

// One more picture done; redraws when a tenth of a second has passed.
void progress_step(ProgressBar* bar, FILE* stream = stderr);

// Erases the line (before a message, or at the end).
void progress_erase(ProgressBar* bar, FILE* stream = stderr);

}  // namespace pixdump

#endif
