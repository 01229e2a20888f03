#include "tools/modern/command_line.h"

#include <cstdio>

#include "tools/modern/did_you_mean.h"
#include "tools/modern/messages.h"

namespace modern {

std::string version_text(const std::string& program)
{
    return program + " " + PIXDUMP_VERSION;
}

void prepare_app(CLI::App& app)
{
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", version_text(app.get_name()), "Print the version and exit");
    // A path such as /data/x.dat is a name on every system, never an option.
    app.allow_windows_style_options(false);
}

int parse_command_line(CLI::App& app, int argc, const char* const* argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        printf("%s\n", version_text(app.get_name()).c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        // A mistyped name leads CLI11 astray ("A subcommand is required"):
        // it is told first, with the name it is nearest to.
        const std::string unknown = unknown_name_problem(app, argc, argv);
        report_usage(app.get_name(), unknown.empty() ? std::string(e.what()) : unknown);
        return kUsageError;
    }
    return kRunProgram;
}

}  // namespace modern
