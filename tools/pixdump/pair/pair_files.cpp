/*
 * Turns a typed argument into the paths of a TAB and its pixel file. find_pair reduces the
 * argument to a base name, requires the TAB, then looks up every pixel extension before settling
 * on one. Failures are reported here, so callers need only pass on the result.
 */
#include "tools/pixdump/pair/pair_files.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/name_lookup.h"
#include "common/tool_stages.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

// FileLookup of base + extension into *path.
int look_up(const std::string& base, const char* extension, std::string* path)
{
    return find_input_file(base + extension, path);
}

void report_lookup(const std::string& path, int lookup)
{
    // A lookup that failed for any reason but ambiguity is told as no such file.
    if (lookup == FILE_LOOKUP_AMBIGUOUS)
        modern::report(kProgram, path, "cannot read", "two or more files have this name in other letter cases");
    else
        modern::report_system(kProgram, path, "cannot read", ENOENT);
}

bool present(int lookup)
{
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE;
}

}  // namespace

int find_pair_file(const std::string& base, const char* extension, std::string* path)
{
    const int lookup = look_up(base, extension, path);
    if (present(lookup))
        return 0;
    report_lookup(*path, lookup);
    return 1;
}

pixdump::FindResult find_pair(const std::string& argument, pixdump::PairKind kind, PairFiles* files)
{
    const std::vector<const char*> pixel_extensions = pixdump::pixel_extensions();
    std::vector<const char*> extensions{".tab"};
    extensions.insert(extensions.end(), pixel_extensions.begin(), pixel_extensions.end());
    files->base = input_base_name(argument.c_str(), extensions);
    files->kind = kind;
    if (find_pair_file(files->base, ".tab", &files->tab) != 0)
        return pixdump::FindResult::Missing;
    std::vector<std::string> paths(pixel_extensions.size());
    std::vector<int> lookups(pixel_extensions.size());
    std::vector<size_t> found;
    for (size_t k = 0; k < pixel_extensions.size(); ++k) {
        lookups[k] = look_up(files->base, pixel_extensions[k], &paths[k]);
        if (present(lookups[k]))
            found.push_back(k);
    }
    // With no kind chosen and nothing found, the first extension stands, so the failure report
    // below has a path to name.
    size_t chosen = 0;
    if (kind != pixdump::PairKind::Unknown) {
        // The loop has no end test: the chosen kind's extension must be one of pixel_extensions().
        while (std::strcmp(pixel_extensions[chosen], pixdump::pair_kind(kind).pixel_extension) != 0)
            ++chosen;
    } else if (found.size() > 1) {
        std::string both = "both";
        for (size_t k = 0; k < found.size(); ++k)
            both += (k == 0 ? " " : " and ") + paths[found[k]];
        modern::report_usage(kProgram, both + " exist; choose the pair with --kind");
        return pixdump::FindResult::Usage;
    } else if (found.size() == 1) {
        // Ambiguous names are not in found, so a lone .jty is taken even if .dat matches two
        // files.
        chosen = found.front();
        files->kind = pixdump::kind_of_extension(pixel_extensions[chosen]);
    }
    files->pixel = paths[chosen];
    // A kind chosen by the user skips the tests on found, so its file may still be absent or
    // ambiguous here.
    if (!present(lookups[chosen])) {
        report_lookup(paths[chosen], lookups[chosen]);
        return pixdump::FindResult::Missing;
    }
    return pixdump::FindResult::Found;
}

}  // namespace pixdump
