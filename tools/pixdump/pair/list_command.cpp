/*
 * Declares the `list` subcommand and hands back a callback that runs it with the options the
 * parser has filled in by then.
 */
#include <memory>

#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/pair/list.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

Subcommand add_list_command(CLI::App& app)
{
    // Shared with the callback's copy, since parsing writes to these fields after this function
    // has returned.
    auto options = std::make_shared<ListOptions>();
    CLI::App* command = app.add_subcommand("list", "What a pair holds: number, offset, size, bytes, status");
    command->add_flag("--json", options->json, "The same as JSON, as pixdump.json writes it");
    add_pair_options(command, &options->pair, &options->kind);
    add_game_list_options(command, &options->palette, &options->palette_map);
    return Subcommand{command, [options] { return list_pair_or_folder(*options); }};
}

}  // namespace pixdump
