/*
 * Turns the faults met in a walk into messages. The count that report_damage raises for each
 * damaged entry decides which get a line, and end_damage_report, called after the last, works out
 * the rest from it.
 */
#include "tools/pixdump/shared/damage_report.h"

#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace pixdump {

void report_damage(DamageReport* report, const std::string& file, const PAIR_ENTRY& entry, const std::string& done,
                   ProgressBar* bar)
{
    ++report->count;
    if (report->count > kDamageLines)
        return;
    if (bar != nullptr)
        progress_erase(bar);
    // Any status but Leak gets the second text, so callers must pass damaged entries only.
    const char* what =
        entry.status == entry::Status::Leak ? "a run passes the right edge" : "its data run past the end of the file";
    modern::report(kProgram, file, "picture " + std::to_string(entry.number) + " is damaged", what + ("; " + done));
}

void end_damage_report(const DamageReport& report, const std::string& file, const std::string& done)
{
    // With 13 damaged pictures this tells of 3; with exactly ten it says nothing.
    if (report.count > kDamageLines)
        modern::report(kProgram, file,
                       modern::counted(report.count - kDamageLines, "more damaged picture", "more damaged pictures") +
                           ", " + done);
}

bool report_walk_end(EntriesResult walked, const OpenedPair& pair, bool failed)
{
    // Results other than NoMemory leave `failed` as it came.
    if (walked != EntriesResult::NoMemory || failed)
        return failed;
    modern::report_out_of_memory(kProgram, pair.files.pixel, "cannot decode every picture");
    return true;
}

}  // namespace pixdump
