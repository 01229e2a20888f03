/*
 * Builds the `animate` subcommand. Options are bound to the fields of one shared AnimateOptions,
 * checked or converted while the command line is parsed, and the callback returned with the
 * command passes the filled object to run_animate, whose result is the exit code.
 */
#include <memory>

#include "tools/modern/completion.h"
#include "tools/modern/force.h"
#include "tools/pixdump/pair/pair_options.h"
#include "tools/pixdump/preview/animate.h"

namespace pixdump {

Subcommand add_animate_command(CLI::App& app)
{
    // Shared because the parser writes through pointers into it after this function has returned;
    // the callback's copy of the shared pointer keeps it alive until the command has run.
    auto options = std::make_shared<AnimateOptions>();
    CLI::App* command = app.add_subcommand(
        "animate", "Write each level sprite group's walking and dropping animations, every direction, as GIF files");
    add_palette_option(command, &options->palette);
    modern::complete_folders(
        command->add_option("-o,--output", options->dir, "The folder for the files, made if missing; default: ."));
    command->add_option("--groups", options->groups,
                        "Only these groups of the INF file: numbers and ranges, such as 11,29-32; default: every "
                        "group that holds the 36 walking and dropping pictures");
    modern::complete_files(
        command->add_option("--inf", options->inf, "The INF file; default: the pair's base name with .inf"), {"inf"});
    command
        ->add_option("--fps", options->fps,
                     "Frames a second, 0.1 to 50 (GIF times frames in hundredths of a second); default: 10")
        ->check(CLI::Validator(
            [](std::string& text) {
                // 0.1 to 50: GIF holds a frame's time in hundredths of a second, at most 65,535.
                double fps = 0;
                // The range test is negated so that NaN, for which both comparisons are false, is
                // refused too. 50 frames a second is 2 hundredths a frame, 0.1 is 1,000.
                if (!CLI::detail::lexical_cast(text, fps) || !(fps >= 0.1 && fps <= 50))
                    return text + " is outside 0.1 to 50 frames a second";
                return std::string();
            },
            "0.1 to 50"));
    command->add_option("--scale", options->scale, "Every pixel drawn K times across and down; default: 1")
        ->check(CLI::Range(1u, 16u));
    add_full_range_option(command, &options->full_range);
    // AsSizeValue(false) counts K, M and G in powers of 1024, so 500M becomes 524,288,000 bytes;
    // 4G is 4,294,967,296, which needs the field's 64 bits.
    command
        ->add_option("--max-size", options->max_size,
                     "The most the animations may take on disk, reckoned before any is written (each at most "
                     "1.5 bytes a pixel of every frame, at least a 4 KiB block), such as 500M or 4G; more is "
                     "refused; default: 1G")
        ->transform(CLI::AsSizeValue(false));
    modern::add_force_flag(command, &options->force, modern::ForceReplaces::Files);
    command->add_flag("-q,--quiet", options->quiet, "No summary");
    add_pair_options(command, &options->pair, &options->kind);
    return Subcommand{command, [options] { return run_animate(*options); }};
}

}  // namespace pixdump
