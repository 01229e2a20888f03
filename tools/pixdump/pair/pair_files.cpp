#include "tools/pixdump/pair/pair_files.h"

#include <cerrno>
#include <cstring>

#include "common/name_lookup.h"
#include "common/tool_stages.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

using pixdump::PairFiles;

const char* pair_kind_name(int kind)
{
    switch (kind) {
    case PAIR_KIND_8BPP:
        return "8bpp";
    case PAIR_KIND_JTY:
        return "jty";
    case PAIR_KIND_4BPP:
        return "4bpp";
    default:
        return "unknown";
    }
}

int pair_kind_from_name(const std::string& name)
{
    for (const int kind : {PAIR_KIND_8BPP, PAIR_KIND_JTY, PAIR_KIND_4BPP})
        if (name == pair_kind_name(kind))
            return kind;
    return PAIR_KIND_UNKNOWN;
}

int pair_kind_transparent_index(int kind)
{
    return kind == PAIR_KIND_4BPP ? 255 : 0;
}

namespace {

// FileLookup of base + extension into *path.
int look_up(const std::string& base, const char* extension, std::string* path)
{
    return find_input_file(base + extension, path);
}

void report_lookup(const std::string& path, int lookup)
{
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

pixdump::FindResult find_pair(const std::string& argument, int kind, PairFiles* files)
{
    files->base = input_base_name(argument.c_str(), {".tab", ".dat", ".jty"});
    files->kind = kind;
    if (find_pair_file(files->base, ".tab", &files->tab) != 0)
        return pixdump::FindResult::Missing;
    std::string dat, jty;
    const int dat_lookup = look_up(files->base, ".dat", &dat);
    const int jty_lookup = look_up(files->base, ".jty", &jty);
    if (kind == PAIR_KIND_UNKNOWN && present(dat_lookup) && present(jty_lookup)) {
        modern::report_usage(kProgram, "both " + dat + " and " + jty + " exist; choose the pair with --kind");
        return pixdump::FindResult::Usage;
    }
    const bool use_jty = kind == PAIR_KIND_JTY || (kind == PAIR_KIND_UNKNOWN && present(jty_lookup));
    if (use_jty) {
        files->kind = PAIR_KIND_JTY;
        files->pixel = jty;
        if (!present(jty_lookup)) {
            report_lookup(jty, jty_lookup);
            return pixdump::FindResult::Missing;
        }
        return pixdump::FindResult::Found;
    }
    files->pixel = dat;
    if (!present(dat_lookup)) {
        report_lookup(dat, dat_lookup);
        return pixdump::FindResult::Missing;
    }
    return pixdump::FindResult::Found;
}
