#include "tools/pixdump/shared/run_input.h"

#include "tools/pixdump/program.h"
#include "tools/pixdump/shared/damage_report.h"

namespace pixdump {

int open_run_input(const std::string& argument, const std::string& kind, const std::string& palette,
                   const std::string& pictures, RunInput* input)
{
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

}  // namespace pixdump
