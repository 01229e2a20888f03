#include <memory>
#include <utility>

#include "tools/modern/completion.h"
#include "tools/pixdump/extract/extract.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

Subcommand add_extract_command(CLI::App& app, const ExtractCommandOptions& more, ExtractCommandRun run)
{
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* command = app.add_subcommand("extract", "Write the pictures of a pair into a folder");
    complete_palette(command->add_option("-p,--palette", options->palette,
                        "The palette file (.pal may be left out); default: the pair's base name with .pal"));
    modern::complete_folders(
        command->add_option("-o,--output", options->dir, "The folder for the files, made if missing; default: ."));
    modern::one_of(command->add_option("--format", options->format, "png (default) or bmp, the classic tools' files"),
                   {"png", "bmp"});
    CLI::Option* pictures = command->add_option("--pictures", options->pictures,
                                                "Only these pictures: numbers and ranges, such as 0-9,12,40-");
    CLI::Option* group =
        command->add_option("--group", options->group, "Only the pictures of this group of the INF file");
    CLI::Option* inf = modern::complete_files(
        command->add_option("--inf", options->inf, "The INF file of --group; default: the pair's base name with .inf"),
        {"inf"});
    command->add_flag("--full-range", options->full_range,
                      "Scale the palette's 6-bit colours to 0-255 (63 gives 255), not x 4 (63 gives 252)");
    command->add_flag("--force", options->force, "Replace files that are there already");
    command->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
    command->add_flag("--gallery", options->gallery,
                      "Also write index.html, a page that shows every picture twice its size (and, beside an INF "
                      "file, each group's walk in every direction)");
    add_pair_options(command, &options->pair, &options->kind);
    more(command, options.get());
    group->excludes(pictures);
    inf->needs(group);
    return Subcommand{command, [options, group, run = std::move(run)] {
                          options->has_group = group->count() > 0;
                          return run(*options);
                      }};
}

}  // namespace pixdump
