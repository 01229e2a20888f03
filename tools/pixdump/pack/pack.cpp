// pixdump pack: a TAB with its DAT (or JTY) file, built from the pictures
// of a folder that `extract` wrote (its pixdump.json gives the kind, the
// entries in TAB order, their sizes, the entries that were skipped and those
// that shared an offset, the pair it came from and its INF groups), or from
// a folder of picture files alone, entry k being picture file k. Every
// picture is read, checked and encoded before anything is written; the
// files are written under temporary names and take their names together,
// and no existing file is replaced without --force.
#include <cstdio>
#include <string>

#include "tools/modern/messages.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

void note(PackRun* run, uint32_t* count, const std::string& file, const std::string& what, const std::string& reason)
{
    if (++*count > kNoteLines)
        return;
    progress_erase(&run->bar);
    modern::report(kProgram, file, what, reason);
}

namespace {

using modern::counted;

// "sprites.dat", "sprites.dat (RNC method 1)"
std::string written_name(const std::string& path, int method)
{
    return method == 0 ? path : path + " (RNC method " + std::to_string(method) + ")";
}

void report_packed(const PackRun& run)
{
    std::string line = counted(run.builder.pictures - run.kept, "picture", "pictures") + " packed into " +
                       written_name(run.tab_path, run.tab_rnc) + (run.inf_path.empty() ? " and " : ", ") +
                       written_name(run.pixel_path, run.pixel_rnc) +
                       (run.inf_path.empty() ? "" : " and " + run.inf_path) + ", ";
    if (run.kept != 0)
        line += counted(run.kept, "entry", "entries") + " kept from " + run.original.files.pixel + ", ";
    line += counted(run.written, "byte", "bytes") + " written, " +
            counted(run.builder.shared, "entry shares", "entries share") + " data";
    modern::say(kProgram, line);
}

}  // namespace

}  // namespace pixdump::pack

int pixdump::run_pack(const PackOptions& options)
{
    using namespace pixdump::pack;
    PackRun run;
    run.options = &options;
    if (const int failed = find_input(&run))
        return failed;
    if (const int failed = read_manifest(&run))
        return failed;
    if (const int failed = choose_kind(&run))
        return failed;
    if (const int failed = output_names(&run))
        return failed;
    if (!options.force && outputs_taken(run))
        return PIXDUMP_EXIT_FAILED;
    if (const int failed = scan_folder(&run))
        return failed;
    if (const int failed = plan_entries(&run))
        return failed;
    if (const int failed = read_original(&run))
        return failed;
    if (const int failed = choose_rnc(&run))
        return failed;
    pixfmt::Bytes tab, inf;
    if (const int failed = build_pair(&run, &tab, &inf))
        return failed;
    if (const int failed = write_pair(&run, tab, inf))
        return failed;
    if (!options.quiet)
        report_packed(run);
    return PIXDUMP_EXIT_OK;
}
