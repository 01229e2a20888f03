/*
 * Declares the `sheet` subcommand on a CLI11 app and ties its options to the fields of one shared
 * struct. Nothing is drawn while declaring: parsing fills the struct later, and the action
 * returned with the subcommand then passes it to run_sheet for the exit code.
 */
#include <memory>

#include "tools/modern/force.h"
#include "tools/modern/completion.h"
#include "tools/pixdump/pair/pair_options.h"
#include "tools/pixdump/preview/sheet.h"

namespace pixdump {

Subcommand add_sheet_command(CLI::App& app)
{
    // CLI11 keeps references to these fields and writes them while parsing, after this function
    // has returned. The action's copy of the shared_ptr keeps the struct alive until then.
    auto options = std::make_shared<SheetOptions>();
    CLI::App* command = app.add_subcommand(
        "sheet", "Draw the pictures of a pair on contact sheets: PNG files of at most 16,384 pixels a side");
    add_palette_option(command, &options->palette);
    modern::complete_files(command
                               ->add_option("-o,--output", options->output,
                                            "The sheet's PNG file; SHEET-1.png, SHEET-2.png, ... where the pictures "
                                            "take several (SHEET-01.png, ... from 10 on)")
                               ->required(),
                           {"png"});
    command->add_option("--pictures", options->pictures, "Only these pictures: numbers and ranges, such as 0-9,12,40-");
    command->add_option("--columns", options->columns, "Pictures a row, at most; default: 16")
        ->check(CLI::Range(1u, 100000u));
    // The limit of 16,384 pixels holds after scaling, so at 64 a sheet has only 256 pixels a side
    // to lay out.
    command->add_option("--scale", options->scale, "Every pixel drawn K times across and down; default: 1")
        ->check(CLI::Range(1u, 64u));
    command->add_flag("--alpha", options->alpha, "Keep transparent pixels transparent rather than on a checkerboard");
    command->add_flag("--atlas", options->atlas,
                      "Sheets to edit and pack back: indexed on the pair's palette, transparent between the "
                      "pictures, no labels, and SHEET.json beside each, a JSON-hash atlas");
    add_full_range_option(command, &options->full_range);
    modern::add_force_flag(command, &options->force, modern::ForceReplaces::Files);
    command->add_flag("-q,--quiet", options->quiet, "No summary");
    add_pair_options(command, &options->pair, &options->kind);
    return Subcommand{command, [options] { return run_sheet(*options); }};
}

}  // namespace pixdump
