// pixdump: one program for modders over the pairs the classic tools read:
// `list` tells what a pair holds, `extract` writes its pictures as PNG
// files with real transparency (or as the classic BMP files) into a folder,
// with pixdump.json (and, asked, a gallery page) beside them, `sheet` draws
// them on contact sheets, `pack` builds a pair from such a folder again,
// `animate` plays a level sprite pair's walks as GIF files, `palette` writes
// a palette as editors load it, and `completion` prints a shell's completion
// script.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "common/output_file.h"

#include "tools/modern/command_line.h"
#include "tools/modern/completion.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/dispatch/pair_or_folder.h"
#include "tools/pixdump/pack/pack.h"
#include "tools/pixdump/palette/palette.h"
#include "tools/pixdump/preview/sheet.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/subcommand.h"
#ifdef PIXDUMP_HAVE_GIF
#include "tools/pixdump/preview/animate.h"
#endif

namespace {

// Last, so that its script has every other subcommand.
pixdump::Subcommand completion_command(CLI::App& app)
{
    auto shell = std::make_shared<std::string>();
    CLI::App* command = modern::add_completion_command(app, shell);
    return pixdump::Subcommand{command, [&app, shell] {
                                   modern::print_completion_script(app, *shell);
                                   return PIXDUMP_EXIT_OK;
                               }};
}

int run_program(int argc, char** argv)
{
    CLI::App app{"Take the pictures out of the TAB/DAT and TAB/JTY pairs of Zephrin engine games.\n"
                 "  pixdump list [--json] PAIR      what the pair holds, entry by entry\n"
                 "  pixdump list [--json] GAMEDIR   every pair under the folder, and its palette\n"
                 "  pixdump extract [options] PAIR  its pictures as PNG files, and pixdump.json\n"
                 "  pixdump extract [-j N] [options] GAMEDIR  every pair under the folder, into OUT/<its path>/\n"
                 "  pixdump sheet [options] -o SHEET.png PAIR  its pictures on contact sheets, or with --atlas\n"
                 "                                  on sheets to edit, with their JSON atlases\n"
                 "  pixdump pack -o OUTBASE DIR_OR_JSON...  a pair again from a folder of pictures, its\n"
                 "                                  pixdump.json, or atlas sheets\n"
                 "  pixdump animate [options] PAIR  a level sprite pair's walks in every direction, as GIF files\n"
                 "  pixdump palette [-o FILE] PAL   the palette as editors load it: .gpl, .act, a .png swatch\n"
                 "  pixdump completion bash|zsh|fish  the shell's completion script\n"
                 "PAIR is a base name or any of the pair's files: data/sample8, data/SAMPLE8.TAB.",
                 kProgram};
    modern::prepare_app(app);
    app.require_subcommand(1);

    // The subcommands in the order --help lists them; each declares its own
    // options.
    const pixdump::Subcommand commands[] = {
        pixdump::add_list_pair_or_folder(app), pixdump::add_extract_pair_or_folder(app),
        pixdump::add_sheet_command(app),       pixdump::add_pack_command(app),
#ifdef PIXDUMP_HAVE_GIF
        pixdump::add_animate_command(app),
#endif
        pixdump::add_palette_command(app),     completion_command(app),
    };

    // --help and --version print on standard output too: a full disk under
    // them fails the run as it fails any other listing.
    const int parsed = modern::parse_command_line(app, argc, argv);
    if (parsed != modern::kRunProgram)
        return modern::finish_standard_output(kProgram, parsed);
    // What a subcommand printed on standard output is checked once, here.
    for (const pixdump::Subcommand& command : commands)
        if (command.command->parsed())
            return modern::finish_standard_output(kProgram, command.run());
    return PIXDUMP_EXIT_USAGE;  // require_subcommand(1) lets no run reach here
}

}  // namespace

// Memory the command line's own tables cannot have (they are made before
// any subcommand runs, and each subcommand catches its own shortage) ends
// the run with the message every shortage gives, not an abort; the outputs
// a run had open are removed as they unwind.
int main(int argc, char** argv)
{
    // Ctrl-C is the user's choice, not a failure of the file being made then.
    output_say_on_stop(kStoppedMessage);
    try {
        return run_program(argc, argv);
    } catch (const std::bad_alloc&) {
        fputs("pixdump: out of memory\n", stderr);
        return PIXDUMP_EXIT_FAILED;
    }
}
