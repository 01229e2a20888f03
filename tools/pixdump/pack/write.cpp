// pack's writing: the TAB, the DAT (JTY) file and, when the manifest
// records groups, the INF file, each written unnamed (or under a temporary
// name), taking their names together once all are whole: new names with
// no-replace semantics, existing files replaced only with --force, and only
// regular files (never a device or pipe under one of the names).
#include <filesystem>

#include "common/output_file.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

int write_pair(PackRun* run, const pixfmt::Bytes& tab, const pixfmt::Bytes& inf)
{
    const std::string folder = std::filesystem::path(run->tab_path).parent_path().string();
    if (!folder.empty() && make_output_folder(folder) != 0)
        return PIXDUMP_EXIT_FAILED;
    // The original pixel file where its layout is kept, else the one built.
    const pixfmt::Bytes& built = run->builder.pixels.bytes();
    const bool kept = run->kept_pixels != nullptr;
    OutputFile tab_file, pixel_file, inf_file;
    OutputFile* const files[] = {&tab_file, &pixel_file, &inf_file};
    const unsigned char* const data[] = {tab.data(), kept ? run->kept_pixels->data() : built.data(), inf.data()};
    const size_t sizes[] = {tab.size(), kept ? run->kept_pixels->size() : built.size(), inf.size()};
    const std::string* paths[] = {&run->tab_path, &run->pixel_path, &run->inf_path};
    const size_t count = run->inf_path.empty() ? 2 : 3;
    for (size_t i = 0; i < count; ++i) {
        const int opened =
            output_open(files[i], *paths[i], run->options->force ? OUTPUT_REPLACE : OUTPUT_NEW, OUTPUT_WITH_OTHERS);
        if (opened != OUTPUT_OK)
            return modern::report_output(kProgram, *paths[i], opened, files[i]->error);
    }
    for (size_t i = 0; i < count; ++i) {
        const int written = output_write(files[i], data[i], sizes[i]);
        if (written != OUTPUT_OK)
            return modern::report_output(kProgram, *paths[i], written, files[i]->error);
    }
    size_t failed = 0;
    const int committed = output_commit_together(files, count, &failed);
    if (committed != OUTPUT_OK)
        return modern::report_output(kProgram, *paths[failed], committed, files[failed]->error);
    return PIXDUMP_EXIT_OK;
}

}  // namespace pixdump::pack
