// pack's writing: the TAB, the DAT (JTY) file and, when the manifest
// records groups, the INF file, each written unnamed (or under a temporary
// name), taking their names together once all are whole: new names with
// no-replace semantics, existing files replaced only with --force, and only
// regular files (never a device or pipe under one of the names).
//
// A game reads its files as it shipped them: where the original pair's TAB
// or pixel file was RNC-packed (as the manifest records it, or as the
// files --base names are), the file written is packed with the same
// method, and unpacked again and compared before anything is written.
#include <filesystem>
#include <vector>

#include "common/output_file.h"
#include "rnc/codec.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

// --rnc: the method the original packed this file with, else the one it
// packed the other file with, else method 1 (the smaller).
int method_for(int own, int other)
{
    return own != 0 ? own : other != 0 ? other : 1;
}

// The `size` bytes at `bytes` RNC-packed with `method` into *packed,
// checked by unpacking; a failure said for `path`.
bool rnc_packed(const std::string& path, const unsigned char* bytes, size_t size, int method,
                std::vector<unsigned char>* packed)
{
    const int r = rnc_pack_checked(bytes, size, method, packed);
    if (r == RNC_OK)
        return true;
    const std::string why = r == RNC_TOO_LARGE   ? std::string("larger than the 1 GiB an RNC file holds")
                            : r == RNC_NO_MEMORY ? "out of memory (" + std::to_string(size) + " bytes to pack)"
                                                 : std::string(rnc_result_text(r));
    modern::report(kProgram, path, "cannot RNC-pack with method " + std::to_string(method),
                   why + "; --no-rnc writes it unpacked");
    return false;
}

}  // namespace

int choose_rnc(PackRun* run)
{
    const PackOptions& options = *run->options;
    if (options.no_rnc)
        return PIXDUMP_EXIT_OK;
    int tab = 0;
    int pixel = 0;
    if (!options.base.empty()) {
        PairFiles files = run->original.files;
        if (!run->have_original) {
            const pixdump::FindResult found = find_pair(options.base, pixdump::PairKind::Unknown, &files);
            if (found != pixdump::FindResult::Found)
                return found == pixdump::FindResult::Usage ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
        }
        tab = rnc_method_of(files.tab);
        pixel = rnc_method_of(files.pixel);
    } else {
        tab = run->manifest.head.tab_rnc;
        pixel = run->manifest.head.pixels_rnc;
    }
    if (options.rnc) {
        run->tab_rnc = method_for(tab, pixel);
        run->pixel_rnc = method_for(pixel, tab);
    } else {
        run->tab_rnc = tab;
        run->pixel_rnc = pixel;
    }
    return PIXDUMP_EXIT_OK;
}

int write_pair(PackRun* run, const pixfmt::Bytes& tab, const pixfmt::Bytes& inf)
{
    // The original pixel file where its layout is kept, else the one built.
    const pixfmt::Bytes& built = run->builder.pixels.bytes();
    const bool kept = run->kept_pixels != nullptr;
    const unsigned char* data[] = {tab.data(), kept ? run->kept_pixels->data() : built.data(), inf.data()};
    size_t sizes[] = {tab.size(), kept ? run->kept_pixels->size() : built.size(), inf.size()};
    std::vector<unsigned char> packed[2];
    const int methods[] = {run->tab_rnc, run->pixel_rnc};
    const std::string* paths[] = {&run->tab_path, &run->pixel_path, &run->inf_path};
    for (size_t i = 0; i < 2; ++i) {
        if (methods[i] == 0)
            continue;
        if (!rnc_packed(*paths[i], data[i], sizes[i], methods[i], &packed[i]))
            return PIXDUMP_EXIT_FAILED;
        data[i] = packed[i].data();
        sizes[i] = packed[i].size();
    }
    // After the packing, which may fail: no folder is left made for nothing.
    const std::string folder = std::filesystem::path(run->tab_path).parent_path().string();
    if (!folder.empty() && make_output_folder(folder) != 0)
        return PIXDUMP_EXIT_FAILED;
    OutputFile tab_file, pixel_file, inf_file;
    OutputFile* const files[] = {&tab_file, &pixel_file, &inf_file};
    const size_t count = run->inf_path.empty() ? 2 : 3;
    run->written = 0;
    for (size_t i = 0; i < count; ++i)
        run->written += sizes[i];
    for (size_t i = 0; i < count; ++i) {
        const int opened =
            output_open(files[i], *paths[i], modern::publishing_mode(run->options->force), OUTPUT_WITH_OTHERS);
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
