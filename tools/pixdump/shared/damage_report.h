// What a walk of a pair tells beside its pictures. Damaged pictures (a
// leak, a picture cut short) told one line each, at most ten a run, then
// one line with the count of the rest:
//   "pixdump: a.dat: picture 4 is damaged: a run passes the right edge; written as decoded"
//   "pixdump: a.dat: 3 more damaged pictures, written as decoded"
// and a walk that ended without memory.
#ifndef PIXDUMP_DAMAGE_REPORT_H
#define PIXDUMP_DAMAGE_REPORT_H

#include <cstdint>
#include <string>

#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/shared/progress_bar.h"

namespace pixdump {

// Damaged pictures told one by one; the rest are counted.
constexpr uint32_t kDamageLines = 10;

struct DamageReport {
    uint64_t count = 0;  // damaged pictures so far
};

// Counts a damaged entry of the pixel file `file` and, among the first ten,
// tells it; `done` says what became of it ("written as decoded"). A progress
// bar, when given, is erased first.
void report_damage(DamageReport* report, const std::string& file, const PAIR_ENTRY& entry, const std::string& done,
                   ProgressBar* bar = nullptr);

// The line for those past the first ten, if any.
void end_damage_report(const DamageReport& report, const std::string& file, const std::string& done);

// After a walk of the pair: one that ended without memory for a picture is
// said ("cannot decode every picture: out of memory"), unless `failed` (the
// run's fault was said already). Returns whether the run has failed.
bool report_walk_end(EntriesResult walked, const OpenedPair& pair, bool failed);

}  // namespace pixdump

#endif
