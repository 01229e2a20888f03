// The usage lines --help prints and the SYNOPSIS of the man pages say the
// same: every usage line of `pixdump --help`, of `pixdump SUB --help` and of
// `desquish --help` is one of the synopsis's lines, in short (bracketed
// parts may be left out, and "[options]" stands for any), every option --help
// lists is in that command's synopsis lines and in the page's OPTIONS, and no
// synopsis line names an option the program does not have. The synopsis is
// read from the page's source: one .SY ... .YS block a command line, of the
// font macros and .OP; any other request there is refused, so that two
// command lines cannot run into one as they render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

using testing_support::TempDir;
using testing_support::ToolRun;

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Runs of spaces as one, none at either end.
std::string squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The text of a roff argument or text line as nroff shows it: font changes
// dropped, \- a hyphen, "\ " and \~ a space, \& nothing.
std::string roff_text(const std::string& roff, std::string* problem)
{
    std::string out;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\') {
            out += roff[i];
            continue;
        }
        if (++i == roff.size())
            break;
        switch (roff[i]) {
        case '-': out += '-'; break;
        case ' ':
        case '~': out += ' '; break;
        case '&': break;
        case 'e': out += '\\'; break;
        case 'f':
            if (i + 1 < roff.size())
                ++i;
            break;
        default: *problem = std::string("escape \\") + roff[i] + " not read here"; break;
        }
    }
    return out;
}

// A request's arguments: words, or "quoted words".
std::vector<std::string> roff_arguments(const std::string& rest)
{
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (rest[i] == '"') {
            for (++i; i < rest.size() && rest[i] != '"'; ++i)
                argument += rest[i];
            ++i;
        } else {
            // "\ " inside a word keeps it one argument.
            for (; i < rest.size() && rest[i] != ' '; ++i) {
                argument += rest[i];
                if (rest[i] == '\\' && i + 1 < rest.size())
                    argument += rest[++i];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// The lines of one section of a page's source, from `.SH NAME` to the next .SH.
std::vector<std::string> section(const std::string& page, const std::string& name)
{
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : lines_of(page)) {
        if (starts_with(line, ".SH ")) {
            inside = line == ".SH " + name;
            continue;
        }
        if (inside && !starts_with(line, ".\\\""))
            lines.push_back(line);
    }
    return lines;
}

// One line of text of a font macro (.B, .IR, ...: its arguments joined, the
// alternating ones without spaces) or of .OP; empty for any other request.
bool macro_text(const std::string& line, std::string* text, std::string* problem)
{
    const size_t space = line.find(' ');
    const std::string request = line.substr(0, space);
    const std::vector<std::string> arguments =
        roff_arguments(space == std::string::npos ? std::string() : line.substr(space + 1));
    static const std::set<std::string> joined = {".BR", ".RB", ".IR", ".RI", ".BI", ".IB"};
    std::string out;
    if (request == ".B" || request == ".I" || request == ".R") {
        for (const std::string& argument : arguments)
            out += (out.empty() ? "" : " ") + roff_text(argument, problem);
    } else if (joined.count(request) != 0) {
        for (const std::string& argument : arguments)
            out += roff_text(argument, problem);
    } else if (request == ".OP") {
        out = "[" + roff_text(arguments.at(0), problem);
        if (arguments.size() > 1)
            out += " " + roff_text(arguments[1], problem);
        out += "]";
    } else {
        return false;
    }
    *text = out;
    return true;
}

// The command lines of a page's SYNOPSIS, as they render.
std::vector<std::string> synopsis_lines(const std::string& page)
{
    std::vector<std::string> result;
    std::string current;
    bool open = false;
    int number = 0;
    for (const std::string& line : section(page, "SYNOPSIS")) {
        ++number;
        std::string problem;
        std::string text;
        if (starts_with(line, ".SY")) {
            EXPECT_FALSE(open) << "SYNOPSIS line " << number << ": .SY before the .YS of the one before";
            const std::vector<std::string> arguments = roff_arguments(line.substr(3));
            current = arguments.empty() ? std::string() : roff_text(arguments[0], &problem);
            open = true;
        } else if (line == ".YS") {
            EXPECT_TRUE(open) << "SYNOPSIS line " << number << ": .YS without .SY";
            result.push_back(squeezed(current));
            open = false;
        } else if (!starts_with(line, ".") ? (text = roff_text(line, &problem), true)
                                           : macro_text(line, &text, &problem)) {
            EXPECT_TRUE(open) << "SYNOPSIS line " << number << ": outside .SY ... .YS: " << line;
            current += " " + text;
        } else {
            ADD_FAILURE() << "SYNOPSIS line " << number << ": " << line
                          << ": write each command line as .SY ... .YS, of font macros and .OP";
        }
        EXPECT_EQ(problem, "") << "SYNOPSIS line " << number << ": " << line;
    }
    EXPECT_FALSE(open) << "SYNOPSIS ends inside .SY";
    return result;
}

// The options an OPTIONS section names in its .TP tags.
std::set<std::string> documented_options(const std::string& page)
{
    std::set<std::string> names;
    const std::vector<std::string> lines = section(page, "OPTIONS");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP")
            continue;
        std::string problem;
        std::string tag;
        if (!macro_text(lines[i + 1], &tag, &problem))
            tag = roff_text(lines[i + 1], &problem);
        std::istringstream words(tag);
        for (std::string word; words >> word;) {
            while (!word.empty() && (word.back() == ',' || word.back() == ')'))
                word.pop_back();
            if (starts_with(word, "-"))
                names.insert(word);
        }
    }
    return names;
}

// An option as --help lists it: its names, and whether it takes a value.
struct HelpOption {
    std::vector<std::string> names;
    bool takes_value = false;
};

// What `program [SUB] --help` says: the usage lines of its description (its
// indented command lines), CLI11's "Usage:" line, the options and the
// subcommands.
struct Help {
    std::vector<std::string> usage;
    std::string cli_usage;  // a positional whose values CLI11 lists stands as them: "bash|zsh|fish"
    std::vector<HelpOption> options;
    std::vector<std::string> subcommands;
};

Help read_help(const std::string& out, const std::string& program)
{
    Help help;
    std::string part;
    std::map<std::string, std::string> positional_values;
    for (const std::string& line : lines_of(testing_support::with_unix_newlines(out))) {
        if (line.empty())
            continue;
        if (line.back() == ':' && line[0] != ' ') {
            part = line;
            continue;
        }
        if (starts_with(line, "Usage: ")) {
            help.cli_usage = squeezed(line.substr(7));
        } else if (part == "Positionals:" && starts_with(line, "  ") && line[2] != ' ') {
            // "SHELL TEXT:{bash,zsh,fish} REQUIRED"
            std::istringstream words(line.substr(2));
            std::string name;
            std::string type;
            words >> name >> type;
            const size_t open = type.find(":{");
            if (open != std::string::npos && type.back() == '}') {
                std::string values = type.substr(open + 2, type.size() - open - 3);
                std::replace(values.begin(), values.end(), ',', '|');
                positional_values[name] = values;
            }
        } else if (part.empty() && starts_with(line, "  " + program + " ")) {
            // The command line, then two spaces or more and what it does.
            help.usage.push_back(squeezed(line.substr(2, line.find("  ", 2) - 2)));
        } else if (part == "Options:" && starts_with(line, "  -")) {
            std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
            std::string names;
            std::string type;
            words >> names >> type;
            HelpOption option;
            std::istringstream split(names);
            for (std::string name; std::getline(split, name, ',');)
                option.names.push_back(name);
            // TEXT, UINT:UINT in [1 - 64], FLOAT:0.1 to 50, TEXT:{png,bmp}, ...
            option.takes_value = !type.empty() && std::isupper(static_cast<unsigned char>(type[0])) != 0 &&
                                 type != "REQUIRED" && type.back() != ':';
            help.options.push_back(option);
        } else if (part == "Subcommands:" && starts_with(line, "  ") && line[2] != ' ') {
            help.subcommands.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    std::string cli_usage;
    std::istringstream words(help.cli_usage);
    for (std::string word; words >> word;) {
        const auto values = positional_values.find(word);
        cli_usage += (cli_usage.empty() ? "" : " ") + (values == positional_values.end() ? word : values->second);
    }
    help.cli_usage = cli_usage;
    return help;
}

Help run_help(const std::string& exe, const std::vector<std::string>& args, const std::string& program)
{
    TempDir dir;
    const ToolRun run = testing_support::run_tool(exe, args, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return read_help(run.out, program);
}

// A command line cut into its parts: words, and bracketed groups whole
// ("[--group N [--inf FILE]]").
std::vector<std::string> parts_of(const std::string& line)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = i;
        if (line[i] == '[') {
            for (int depth = 0; end < line.size(); ++end) {
                depth += line[end] == '[' ? 1 : line[end] == ']' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            ++end;
        } else {
            end = line.find(' ', i);
            if (end == std::string::npos)
                end = line.size();
        }
        parts.push_back(line.substr(i, end - i));
        i = end;
    }
    return parts;
}

bool optional(const std::string& part)
{
    return starts_with(part, "[");
}

bool is_wildcard(const std::string& part)
{
    return part == "[options]" || part == "[OPTIONS]";
}

// Whether `usage` (from i on) says the synopsis line `line` (from j on) in
// short: its parts in order, where a bracketed part of the line may be left
// out, and "[options]" stands for any options, bracketed or required (an
// option and, where `takes_value` says it has one, its value).
bool says(const std::vector<std::string>& usage, size_t i, const std::vector<std::string>& line, size_t j,
          const std::map<std::string, bool>& takes_value)
{
    if (i == usage.size()) {
        for (; j < line.size(); ++j)
            if (!optional(line[j]))
                return false;
        return true;
    }
    if (is_wildcard(usage[i])) {
        if (says(usage, i + 1, line, j, takes_value))
            return true;
        if (j == line.size())
            return false;
        size_t next = j + 1;
        if (!optional(line[j])) {
            const auto option = takes_value.find(line[j]);
            if (option == takes_value.end())
                return false;  // a word that is no option: a positional
            next += option->second ? 1 : 0;
        }
        return next <= line.size() && says(usage, i, line, next, takes_value);
    }
    if (j == line.size())
        return false;
    if (usage[i] == line[j] && says(usage, i + 1, line, j + 1, takes_value))
        return true;
    return optional(line[j]) && says(usage, i, line, j + 1, takes_value);
}

// The options a synopsis line names ("[-p PAL]", "-o OUTBASE", "--help").
std::set<std::string> options_named(const std::string& line)
{
    std::set<std::string> names;
    std::string word;
    for (char c : line + " ") {
        if (c == ' ' || c == '[' || c == ']' || c == '|') {
            if (starts_with(word, "-"))
                names.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return names;
}

// The synopsis lines of `command` (`pixdump list`, `desquish`); of the
// program's own options (`pixdump --help | --version`) where `command` ends
// in " -".
std::vector<std::string> lines_of_command(const std::vector<std::string>& synopsis, const std::string& command)
{
    std::vector<std::string> lines;
    for (const std::string& line : synopsis)
        if (line == command || starts_with(line, command + " ") || starts_with(line, command + "-"))
            lines.push_back(line);
    return lines;
}

// Checks one command: its usage lines against its synopsis lines, its
// options against those lines and the page's OPTIONS.
void expect_agree(const std::string& command, const Help& help, const std::vector<std::string>& synopsis,
                  const std::set<std::string>& documented)
{
    const std::vector<std::string> lines = lines_of_command(synopsis, command);
    ASSERT_FALSE(lines.empty()) << "no SYNOPSIS line for " << command << ": add its .SY block to the man page";

    std::map<std::string, bool> takes_value;
    for (const HelpOption& option : help.options)
        for (const std::string& name : option.names)
            takes_value[name] = option.takes_value;
    for (const std::string& usage : help.usage) {
        if (usage != command && !starts_with(usage, command + " "))
            continue;
        bool found = false;
        for (const std::string& line : lines)
            found = found || says(parts_of(usage), 0, parts_of(line), 0, takes_value);
        EXPECT_TRUE(found) << "--help's usage line \"" << usage
                           << "\" is no SYNOPSIS line of the man page: make the two say the same";
    }

    std::set<std::string> named;
    for (const std::string& line : lines)
        for (const std::string& name : options_named(line))
            named.insert(name);
    for (const HelpOption& option : help.options) {
        bool in_synopsis = false;
        bool in_options = false;
        for (const std::string& name : option.names) {
            in_synopsis = in_synopsis || named.count(name) != 0;
            in_options = in_options || documented.count(name) != 0;
        }
        EXPECT_TRUE(in_synopsis) << command << " " << option.names.back() << ": not in the SYNOPSIS";
        EXPECT_TRUE(in_options) << command << " " << option.names.back() << ": not in OPTIONS: add its .TP entry";
    }
    for (const std::string& name : named)
        EXPECT_EQ(takes_value.count(name), 1u) << "SYNOPSIS: " << command << " has no option " << name;
}

// Each subcommand of `program`: its --help's usage line and the program's
// lines for it against its synopsis lines, its options against them.
void expect_subcommands_agree(const std::string& exe, const std::string& program, const Help& help_of_program,
                              const std::vector<std::string>& synopsis, const std::set<std::string>& documented)
{
    for (const std::string& name : help_of_program.subcommands) {
        SCOPED_TRACE(program + " " + name);
        Help help = run_help(exe, {name, "--help"}, program);
        help.usage = help_of_program.usage;
        help.usage.push_back(help.cli_usage);
        // -h,--help, which every subcommand has, is the program's.
        help.options.erase(std::remove_if(help.options.begin(), help.options.end(),
                                          [](const HelpOption& option) { return option.names.back() == "--help"; }),
                           help.options.end());
        expect_agree(program + " " + name, help, synopsis, documented);
    }
}

TEST(ManPages, PixdumpSynopsisIsItsUsage)
{
    const std::string page = read_text(std::string(MAN_DIR) + "/pixdump.1");
    const std::vector<std::string> synopsis = synopsis_lines(page);
    const std::set<std::string> documented = documented_options(page);
    const Help program = run_help(PIXDUMP_EXE, {"--help"}, "pixdump");
    ASSERT_FALSE(program.subcommands.empty());

    // The program's own options (--help, --version) on lines of their own.
    Help own = program;
    own.usage.clear();
    expect_agree("pixdump -", own, synopsis, documented);
    expect_subcommands_agree(PIXDUMP_EXE, "pixdump", program, synopsis, documented);
}

TEST(ManPages, DesquishSynopsisIsItsUsage)
{
    const std::string page = read_text(std::string(MAN_DIR) + "/desquish.1");
    const std::vector<std::string> synopsis = synopsis_lines(page);
    const std::set<std::string> documented = documented_options(page);
    // Its usage is the lines of its description: CLI11's "Usage: desquish
    // [OPTIONS] [FILES...]" puts its three forms in one.
    const Help help = run_help(DESQUISH_EXE, {"--help"}, "desquish");
    EXPECT_EQ(help.usage.size(), 3u);
    expect_agree("desquish", help, synopsis, documented);
    expect_subcommands_agree(DESQUISH_EXE, "desquish", help, synopsis, documented);
}

}  // namespace
