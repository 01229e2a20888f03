/*
 * Builds the `extract` command line: one shared ExtractOptions is filled by the parser, and the
 * returned Subcommand hands it to `run` after parsing. The caller's own options join through
 * `more`, before the rules between --group, --pictures and --inf are set.
 */
#include <memory>
#include <utility>

#include "tools/modern/force.h"
#include "tools/modern/completion.h"
#include "tools/pixdump/extract/extract.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

Subcommand add_extract_command(CLI::App& app, const ExtractCommandOptions& more, ExtractCommandRun run)
{
    // The parser is given bare pointers into this object, so the closures hold shared copies that
    // keep it alive after this function returns.
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* command = app.add_subcommand("extract", "Write the pictures of a pair into a folder");
    add_palette_option(command, &options->palette);
    modern::complete_folders(
        command->add_option("-o,--output", options->dir, "The folder for the files, made if missing; default: ."));
    modern::one_of(command->add_option_function<std::string>(
                       "--format", [options](const std::string& name) { picture_format_named(name, &options->format); },
                       "png (default) or bmp, the classic tools' files"),
                   {picture_format(PictureFormat::Png).name, picture_format(PictureFormat::Bmp).name});
    CLI::Option* pictures = command->add_option("--pictures", options->pictures,
                                                "Only these pictures: numbers and ranges, such as 0-9,12,40-");
    CLI::Option* group =
        command->add_option("--group", options->group, "Only the pictures of this group of the INF file");
    CLI::Option* inf = modern::complete_files(
        command->add_option("--inf", options->inf, "The INF file of --group; default: the pair's base name with .inf"),
        {"inf"});
    add_full_range_option(command, &options->full_range);
    modern::add_force_flag(command, &options->force, modern::ForceReplaces::Files);
    command->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
    command->add_flag("--gallery", options->gallery,
                      "Also write index.html, a page that shows every picture twice its size (and, beside an INF "
                      "file, each group's walk in every direction)");
    add_pair_options(command, &options->pair, &options->kind);
    more(command, options.get());
    // Both options choose which pictures to write, so the parser refuses them together.
    group->excludes(pictures);
    // --inf only says where --group is looked up; given alone it is a usage error.
    inf->needs(group);
    return Subcommand{command, [options, group, run = std::move(run)] {
                          // Counted here because only a finished parse knows it; 0 is both the
                          // default and a group one can ask for, so the value alone cannot tell
                          // `--group 0` from no --group.
                          options->has_group = group->count() > 0;
                          return run(*options);
                      }};
}

}  // namespace pixdump
