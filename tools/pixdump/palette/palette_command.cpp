/*
 * Binds the command line of `palette` to one PaletteOptions that the parser fills and the returned
 * callback hands to run_palette.
 */
#include <memory>

#include "tools/modern/force.h"
#include "tools/modern/completion.h"
#include "tools/pixdump/pair/pair_kinds.h"
#include "tools/pixdump/pair/pair_options.h"
#include "tools/pixdump/palette/palette.h"
#include "tools/pixdump/subcommand.h"

namespace pixdump {

Subcommand add_palette_command(CLI::App& app)
{
    // On the heap and shared, because the parser writes through references to these fields after
    // this function has returned; a local would be gone by then.
    auto options = std::make_shared<PaletteOptions>();
    CLI::App* command = app.add_subcommand(
        "palette", "Write a palette as the palette files editors load: GIMP (.gpl), JASC-PAL, Adobe (.act), a swatch "
                   "(.png)");
    modern::complete_files(
        command->add_option("-o,--output", options->output,
                            "The file: its name gives the format (.gpl, .act, .png; a .pal name needs --format jasc); "
                            "default: the GIMP palette on standard output"),
        {"gpl", "pal", "act", "png"});
    // Keep these in step with kFormats in palette.cpp: a name missing there counts as no --format,
    // so on standard output it would give gpl.
    modern::one_of(command->add_option("--format", options->format,
                                       "gpl (GIMP, Aseprite, Krita, Inkscape), jasc (JASC-PAL text), act (Adobe Colour "
                                       "Table), png (a swatch of the 256 entries, numbered)"),
                   {"gpl", "jasc", "act", "png"});
    // Left out, the string stays empty and run_palette passes -1 as the transparent entry.
    modern::one_of(command->add_option("--kind", options->kind,
                                       "The kind of the pairs the palette colours: its transparent entry is named "
                                       "(0 for 8bpp and jty, 255 for 4bpp); default: none named"),
                   pair_kind_name_list());
    add_full_range_option(command, &options->full_range);
    modern::add_force_flag(command, &options->force, modern::ForceReplaces::File);
    complete_palette(
        command->add_option("PAL", options->palette, "The game's palette file (.pal may be left out)")->required());
    // The callback's copy of the pointer keeps the options alive, so the Subcommand must outlast
    // parsing.
    return Subcommand{command, [options] { return run_palette(*options); }};
}

}  // namespace pixdump
