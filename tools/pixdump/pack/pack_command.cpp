/*
 * Declares the `pack` subcommand on the command-line parser and returns it together with the
 * callback that runs it. The options and the callback share one PackOptions: parsing fills its
 * fields, and the callback hands the filled structure to run_pack, whose exit code it returns.
 * Declaring reads no file and checks no path.
 */
#include <memory>
#include <string>

#include "tools/modern/force.h"
#include "tools/modern/completion.h"
#include "tools/pixdump/pack/pack.h"
#include "tools/pixdump/pair/pair_kinds.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

Subcommand add_pack_command(CLI::App& app)
{
    // The parser keeps references to these fields and writes them while parsing, after this
    // function has returned, so the structure can't be a local variable. The callback's copy of
    // the pointer is what keeps it alive: the returned Subcommand has to outlive both the parse
    // and the run.
    auto options = std::make_shared<PackOptions>();
    CLI::App* command = app.add_subcommand(
        "pack", "Build OUTBASE.tab and OUTBASE.dat (.jty) from the pictures of a folder extract wrote");
    complete_pair(
        command
            ->add_option("-o,--output", options->output, "The base name of the pair written: OUTBASE.tab, .dat, .jty")
            ->required());
    modern::one_of(command->add_option("--kind", options->kind,
                                       "The pair's kind; needed for a folder without pixdump.json; jty packs 8bpp "
                                       "pictures as a JTY pair and 8bpp a JTY pair's as a DAT pair"),
                   pair_kind_name_list());
    complete_pair(command->add_option("--base", options->base,
                                      "The original pair: entries whose picture is not in the folder keep its bytes; "
                                      "default: the pair pixdump.json names, where it is there"));
    complete_palette(command->add_option("-p,--palette", options->palette,
                                         "The palette the pictures' colours are matched to (.pal may be left out); "
                                         "default: the one pixdump.json names"));
    command->add_flag("--full-range", options->full_range,
                      "The pictures' colours are the palette's scaled to 0-255, as extract --full-range writes "
                      "them (pixdump.json says so for a folder extract wrote)");
    modern::one_of(command->add_option("--remap", options->remap,
                                       "nearest: take colours the palette lacks to the nearest palette colour, and "
                                       "partly transparent pixels to drawn (opacity 128 and above) or transparent"),
                   {"nearest"});
    CLI::Option* rnc = command->add_flag(
        "--rnc", options->rnc,
        "RNC-pack the TAB and the pixel file, each with the method the original pair packed it with, else "
        "the one it packed the other file with, else method 1; default: pack the files the original packed");
    // The exclusion holds in both directions: naming both flags is a parse error, so `rnc` and
    // `no_rnc` are not both true after a parse. With neither named both stay false, which is the
    // default described above.
    command->add_flag("--no-rnc", options->no_rnc, "Write the TAB and the pixel file unpacked, whatever the original")
        ->excludes(rnc);
    modern::add_force_flag(command, &options->force, modern::ForceReplaces::PairFiles);
    command->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
    modern::complete_files(
        command
            ->add_option("DIR_OR_JSON", options->inputs,
                         "A folder extract wrote, its pixdump.json, or a folder of picNNNN.png (.bmp) files; or "
                         "the SHEET.json files of sheet --atlas, or a folder that holds them")
            ->required(),
        {"json"});
    return Subcommand{command, [options] {
                          // front() needs at least one input, which required() on DIR_OR_JSON
                          // ensures before the callback runs. With "a.json b.json", `input`
                          // becomes a.json and `inputs` still holds both.
                          options->input = options->inputs.front();
                          return run_pack(*options);
                      }};
}

}  // namespace pixdump
