/*
 * Builds the `list` command line: the parser fills one shared ListOptions, which the returned
 * Subcommand passes to `run`.
 */
#include <memory>
#include <utility>

#include "tools/pixdump/list/list.h"
#include "tools/pixdump/pair/pair_options.h"

namespace pixdump {

Subcommand add_list_command(CLI::App& app, const ListCommandOptions& more, ListCommandRun run)
{
    auto options = std::make_shared<ListOptions>();
    CLI::App* command = app.add_subcommand("list", "What a pair holds: number, offset, size, bytes, status");
    command->add_flag("--json", options->json, "The same as JSON, as pixdump.json writes it");
    add_pair_options(command, &options->pair, &options->kind);
    more(command, options.get());
    // The captured shared pointer keeps alive the options the parser writes into.
    return Subcommand{command, [options, run = std::move(run)] { return run(*options); }};
}

}  // namespace pixdump
