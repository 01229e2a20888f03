/*
 * Fills a RunInput in two stages, then walks its pair, passing each failure up as an exit code.
 * open_run_input leaves the selection, the opened pair and the palette's path in the struct, and
 * load_run_input needs all three, so it must come second. The walk and the reports use only the
 * pair, not the selection or the palette.
 */
#include "tools/pixdump/shared/run_input.h"

#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/shared/damage_report.h"

namespace pixdump {

int open_run_input(const std::string& argument, const std::string& kind, const std::string& palette,
                   const std::string& pictures, RunInput* input)
{
    // Parsed before the pair is looked for, so a malformed list ends the run with nothing opened.
    if (const int failed = parse_pictures_option(pictures, &input->selection))
        return failed;
    return open_pair_and_find_palette(argument, kind, palette, &input->pair, &input->palette_path);
}

int load_run_input(const std::string& selected_by, bool full_range, RunInput* input)
{
    if (!selection_fits_pair(input->selection, input->pair.count, input->pair.files.tab, selected_by))
        return PIXDUMP_EXIT_FAILED;
    return load_palette(input->palette_path, full_range, &input->palette) != 0 ? PIXDUMP_EXIT_FAILED : PIXDUMP_EXIT_OK;
}

int walk_run_pictures(OpenedPair* pair, EntrySink& sink, bool* failed)
{
    const EntriesResult walked = run_pair_entries(pair, sink);
    *failed = report_walk_end(walked, *pair, *failed);
    return *failed ? PIXDUMP_EXIT_FAILED : PIXDUMP_EXIT_OK;
}

bool report_undecoded(const OpenedPair& pair, const PAIR_ENTRY& entry)
{
    // Other statuses, such as Truncated or Empty, are left to the sink.
    if (entry.status != entry::Status::NoMemory)
        return false;
    modern::report_out_of_memory(kProgram, pair.files.pixel,
                                 "picture " + std::to_string(entry.number) + ": cannot decode");
    return true;
}

void report_too_many_pixels(const OpenedPair& pair, const std::string& what, uint64_t limit, const std::string& use,
                            const std::string& hint)
{
    // The shift rounds down: a limit of 100000000 is said as 95 million.
    modern::report(kProgram, pair.files.pixel,
                   "the selected " + what + " hold more than " + std::to_string(limit >> 20) +
                       " million pixels, too many to " + use + " at once",
                   hint);
}

}  // namespace pixdump
