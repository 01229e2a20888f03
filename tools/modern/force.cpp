/*
 * Declares --force and turns its value into an output mode. A batch file takes the same first mode
 * with or without it; publish_again_replacing then decides from the result whether a second,
 * replacing try follows.
 */
#include "tools/modern/force.h"

namespace modern {

CLI::Option* add_force_flag(CLI::App* command, bool* force, ForceReplaces what)
{
    // In the order of ForceReplaces' values.
    static const char* const kHelp[] = {
        "Replace files that are there already",
        "Replace the file if it is there already",
        "Replace the pair's files if they are there already",
        "Replace an existing OUT that is not IN",
    };
    // The value indexes kHelp unchecked, so a new ForceReplaces value needs its text at the same
    // position.
    return command->add_flag("--force", *force, kHelp[static_cast<int>(what)]);
}

OutputMode publishing_mode(bool force, Publishing publishing)
{
    if (publishing == Publishing::InBatch)
        return OUTPUT_NEW_IN_PLACE;
    return force ? OUTPUT_REPLACE : OUTPUT_NEW;
}

bool publish_again_replacing(int result, bool force)
{
    return force && result == OUTPUT_EXISTS;
}

}  // namespace modern
