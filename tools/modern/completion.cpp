/*
 * Builds bash, zsh and fish completion scripts out of a program's own CLI11 option definitions.
 * While options are being registered, one_of, complete_files and complete_folders attach a
 * validator that checks nothing and whose name records what the value completes to. When a script
 * is asked for, model_of walks the finished CLI::App into a plain Model, reading those names back,
 * and one generator per shell turns the Model into text. Nothing is kept between calls, so an
 * option has to be registered before completion_script runs to appear in the script.
 */
#include "tools/modern/completion.h"

#include <cstdio>

namespace modern {

namespace {

// What a value completes to, as its tag says.
enum class ValueKind {
    Nothing,  // no tag: a number, a list of pictures
    Words,    // one of `items`
    Files,    // files ending in one of `items` (none: any), and folders
    Folders,
};

// What items holds depends on kind: the words themselves for Words, extensions without their dot
// for Files, nothing of use for the other two.
struct Completes {
    ValueKind kind = ValueKind::Nothing;
    std::vector<std::string> items;
};

struct OptionModel {
    // Short names stand before long ones; zsh_specs relies on that order when it takes the last
    // name as the label of the value.
    std::vector<std::string> names;  // "-p", "--palette"
    bool takes_value = false;
    std::string help;
    Completes value;
};

// The index in Scope::positionals is the position that the bash script counts up to.
struct PositionalModel {
    std::string name;
    std::string help;
    Completes value;
    // Set when more than one value is accepted: the bash pattern then matches any position and the
    // zsh spec starts with a star.
    bool repeats = false;
};

// The program itself or one subcommand, with what may be typed there. Subcommands nested in a
// subcommand are not gathered.
struct Scope {
    std::string name;  // the subcommand's; empty for the program
    std::string help;
    std::vector<OptionModel> options;
    std::vector<PositionalModel> positionals;
};

struct Model {
    std::string program;
    Scope top;
    std::vector<Scope> commands;
    bool command_required = false;
};

// Marks a validator's name as a completion tag. The full form is complete:kind:item,item, as in
// complete:words:1,2.
constexpr char kTag[] = "complete:";

// The separator goes only between items, so an empty list gives empty text and a single item comes
// back unchanged.
std::string joined(const std::vector<std::string>& items, const char* between)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : between) + items[i];
    return text;
}

// CLI11 takes an empty result as valid, so this validator accepts any value and exists for its
// name alone; its empty description adds nothing to the help. The items are joined with commas and
// later split at commas, so no item may contain one.
CLI::Option* tag(CLI::Option* option, const std::string& what, const std::vector<std::string>& items)
{
    return option->check(CLI::Validator([](std::string&) { return std::string(); }, std::string(),
                                        std::string(kTag) + what + ":" + joined(items, ",")));
}

// Empty text gives no items rather than one empty item, so complete:files: comes back as a file
// tag without extensions. A separator at the very end adds no item either.
std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(at, start);
        if (end == std::string::npos)
            end = text.size();
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Reads back what tag stored. An option without a tag keeps the kind Nothing; if it was tagged
// twice, the later tag wins.
Completes completes_of(CLI::Option* option)
{
    Completes completes;
    // There is no count to loop to: get_validator throws OptionNotFound past the last index, and
    // that ends the loop.
    for (int i = 0;; ++i) {
        CLI::Validator* validator = nullptr;
        try {
            validator = option->get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            break;
        }
        const std::string name = validator->get_name();
        // Real checks share the list with the tag, such as the IsMember that one_of adds, and are
        // passed over here.
        if (name.compare(0, sizeof kTag - 1, kTag) != 0)
            continue;
        // For complete:words:1,2 the prefix takes 9 characters and the next colon is at index 14,
        // so what is characters 9 to 13, words, and the items are 1 and 2.
        const size_t colon = name.find(':', sizeof kTag - 1);
        const std::string what = name.substr(sizeof kTag - 1, colon - (sizeof kTag - 1));
        completes.items = colon == std::string::npos ? std::vector<std::string>() : split(name.substr(colon + 1), ',');
        // Whatever is neither words nor files counts as folders, so a new kind of tag needs its
        // own case here.
        completes.kind = what == "words" ? ValueKind::Words : what == "files" ? ValueKind::Files : ValueKind::Folders;
    }
    return completes;
}

// The help's first part, up to its first "; ": enough to tell options apart.
std::string short_help(const std::string& help)
{
    // Without a "; " find returns npos, and substr then keeps the whole text.
    const size_t semicolon = help.find("; ");
    std::string text = help.substr(0, semicolon);
    // The help ends up inside one-line entries of the scripts, which a line break would split.
    for (char& c : text)
        if (c == '\n' || c == '\t')
            c = ' ';
    return text;
}

Scope scope_of(CLI::App& app)
{
    Scope scope;
    // Only the program has no parent; its empty name is what tells it from a subcommand in the
    // bash case patterns.
    scope.name = app.get_parent() == nullptr ? std::string() : app.get_name();
    scope.help = short_help(app.get_description());
    for (CLI::Option* option : app.get_options()) {
        // CLI11 hides an option by giving it an empty group, and a hidden option stays out of the
        // scripts too.
        if (option->get_group().empty())
            continue;
        // An argument with neither a short nor a long name is positional. One registered with a
        // dashed name as well is modelled as an option only.
        if (option->get_lnames().empty() && option->get_snames().empty()) {
            PositionalModel positional;
            positional.name = option->get_name(true);
            positional.help = short_help(option->get_description());
            positional.value = completes_of(option);
            positional.repeats = option->get_items_expected_max() > 1;
            scope.positionals.push_back(positional);
            continue;
        }
        OptionModel model;
        // CLI11 stores names without their dashes, so they are put back here.
        for (const std::string& name : option->get_snames())
            model.names.push_back("-" + name);
        for (const std::string& name : option->get_lnames())
            model.names.push_back("--" + name);
        model.takes_value = option->get_expected_max() > 0;  // a flag expects none
        model.help = short_help(option->get_description());
        model.value = completes_of(option);
        scope.options.push_back(model);
    }
    return scope;
}

Model model_of(CLI::App& app)
{
    Model model;
    model.program = app.get_name();
    model.top = scope_of(app);
    model.command_required = app.get_require_subcommand_min() > 0;
    // The filter is needed even though it accepts everything: without one, get_subcommands returns
    // the subcommands found by the parse, not those defined.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        model.commands.push_back(scope_of(*command));
    return model;
}

// The result becomes part of shell function names, so each byte other than an ASCII letter or
// digit turns into an underscore: my-tool gives my_tool.
std::string identifier(const std::string& program)
{
    std::string name = program;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return name;
}

// ---- bash ----

std::string bash_value(const std::string& fn, const Completes& value)
{
    // Each result is a command that fills COMPREPLY from $cur, so the shell function it is placed
    // in must have cur set. Words 1 and 2 give COMPREPLY=($(compgen -W "1 2" -- "$cur")).
    switch (value.kind) {
    case ValueKind::Nothing:
        return "COMPREPLY=()";
    case ValueKind::Words:
        return "COMPREPLY=($(compgen -W \"" + joined(value.items, " ") + "\" -- \"$cur\"))";
    case ValueKind::Files:
        return fn + "_files \"$cur\"" + (value.items.empty() ? "" : " " + joined(value.items, " "));
    case ValueKind::Folders:
        return fn + "_folders \"$cur\"";
    }
    return "COMPREPLY=()";
}

// Writes the helper functions, then the main one that calls them. The helpers look things up by
// scope name, a space, and an option or position: " --method" is the program's option, "completion
// 0" the first argument of the subcommand completion.
std::string bash_script(const Model& model)
{
    const std::string fn = "_" + identifier(model.program);
    std::vector<const Scope*> scopes = {&model.top};
    for (const Scope& command : model.commands)
        scopes.push_back(&command);
    std::string s = "# bash completion for " + model.program + ", made by '" + model.program +
                    " completion bash' from its options.\n"
                    "# Put it where bash-completion looks (/usr/share/bash-completion/completions/" +
                    model.program + "), or source it.\n\n";
    // After the shift the remaining arguments are the extensions, and with none every name passes.
    // Folders always pass, so that the user can descend into them. IFS is a newline alone, which
    // keeps names with spaces whole. The name is lower-cased before the comparison but the
    // extension is not.
    s += fn + "_files()\n{\n"
              "    local cur=$1 name extension IFS=$'\\n'\n"
              "    shift\n"
              "    COMPREPLY=()\n"
              "    compopt -o filenames 2>/dev/null\n"
              "    for name in $(compgen -f -- \"$cur\"); do\n"
              "        if [[ -d $name ]] || (($# == 0)); then\n"
              "            COMPREPLY+=(\"$name\")\n"
              "            continue\n"
              "        fi\n"
              "        for extension; do\n"
              "            if [[ ${name,,} == *.\"$extension\" ]]; then\n"
              "                COMPREPLY+=(\"$name\")\n"
              "                break\n"
              "            fi\n"
              "        done\n"
              "    done\n"
              "}\n\n";
    s += fn + "_folders()\n{\n"
              "    local IFS=$'\\n'\n"
              "    compopt -o filenames 2>/dev/null\n"
              "    COMPREPLY=($(compgen -d -- \"$1\"))\n"
              "}\n\n";
    // Whether a word is a subcommand.
    s += fn + "_is_command()\n{\n    case $1 in\n";
    // Without subcommands no arm is written, since an arm with an empty pattern would be a syntax
    // error; the function then returns 1 for every word.
    if (!model.commands.empty()) {
        std::vector<std::string> names;
        for (const Scope& command : model.commands)
            names.push_back(command.name);
        s += "        " + joined(names, " | ") + ") return 0 ;;\n";
    }
    s += "    esac\n    return 1\n}\n\n";
    // Whether an option of a scope takes a value.
    s += fn + "_takes_value()\n{\n    case \"$1 $2\" in\n";
    for (const Scope* scope : scopes) {
        std::vector<std::string> cases;
        for (const OptionModel& option : scope->options)
            if (option.takes_value)
                for (const std::string& name : option.names)
                    cases.push_back("\"" + scope->name + " " + name + "\"");
        // A scope whose options are all flags gets no arm, for the same reason of syntax.
        if (!cases.empty())
            s += "        " + joined(cases, " | ") + ") return 0 ;;\n";
    }
    s += "    esac\n    return 1\n}\n\n";
    // The value of an option.
    s += fn + "_value()\n{\n    local cur=$3\n    case \"$1 $2\" in\n";
    // Flags need no arm: the main function calls this only for an option that _takes_value
    // accepted.
    for (const Scope* scope : scopes)
        for (const OptionModel& option : scope->options) {
            if (!option.takes_value)
                continue;
            std::vector<std::string> cases;
            for (const std::string& name : option.names)
                cases.push_back("\"" + scope->name + " " + name + "\"");
            s += "        " + joined(cases, " | ") + ") " + bash_value(fn, option.value) + " ;;\n";
        }
    s += "        *) COMPREPLY=() ;;\n    esac\n}\n\n";
    // The options of a scope.
    s += fn + "_options()\n{\n    case $1 in\n";
    for (const Scope* scope : scopes) {
        std::vector<std::string> names;
        for (const OptionModel& option : scope->options)
            names.insert(names.end(), option.names.begin(), option.names.end());
        s += "        \"" + scope->name + "\") echo \"" + joined(names, " ") + "\" ;;\n";
    }
    s += "    esac\n}\n\n";
    // The positional argument `n` of a scope (the program's first is a
    // subcommand, or with one of its own both).
    s += fn + "_positional()\n{\n    local cur=$3\n    case \"$1 $2\" in\n";
    // Bash runs the first arm that matches, so the arms keep the order of the positionals: a
    // repeating one matches any position and would hide whatever came after it.
    for (const Scope* scope : scopes) {
        for (size_t n = 0; n < scope->positionals.size(); ++n) {
            const PositionalModel& positional = scope->positionals[n];
            // The star stands outside the quotes, so it is a wildcard: "list "* matches "list 0"
            // and "list 7", while "list 1" matches that position alone.
            const std::string pattern =
                positional.repeats ? "\"" + scope->name + " \"*" : "\"" + scope->name + " " + std::to_string(n) + "\"";
            std::string action = bash_value(fn, positional.value);
            // The program's first word may be its own argument or a subcommand, so this arm fills
            // COMPREPLY with the former and then appends the latter. The order matters, because
            // the action assigns and _add_commands adds.
            if (scope == &model.top && n == 0 && !model.commands.empty()) {
                s += "        \" 0\") " + action + "\n            " + fn + "_add_commands ;;\n";
                // A single positional is done, as its usual pattern would be " 0" again. A
                // repeating one still needs its wildcard arm for the later positions.
                if (!positional.repeats)
                    continue;
            }
            s += "        " + pattern + ") " + action + " ;;\n";
        }
    }
    // With no positional of the program's own, the loop above wrote no arm for the first word, so
    // subcommands get theirs here.
    if (model.top.positionals.empty() && !model.commands.empty())
        s += "        \" 0\") COMPREPLY=()\n            " + fn + "_add_commands ;;\n";
    s += "        *) COMPREPLY=() ;;\n    esac\n}\n\n";
    std::vector<std::string> command_names;
    for (const Scope& command : model.commands)
        command_names.push_back(command.name);
    // This function takes no arguments: $cur is the local variable of _positional, visible here
    // because bash scopes locals dynamically.
    s += fn + "_add_commands()\n{\n    COMPREPLY+=($(compgen -W \"" + joined(command_names, " ") +
         "\" -- \"$cur\"))\n}\n\n";
    // Replays the words before the cursor to learn the subcommand, the option awaiting its value
    // and the number of positionals. In "desquish --method 2 a.dat" followed by a new word,
    // --method becomes pending, 2 clears it and a.dat raises the count to 1, so _positional is
    // asked for " 1". A subcommand word is not counted, so its own arguments start at 0. After --
    // dashed words count as positionals, and a lone - does so anywhere.
    s += fn +
         "()\n{\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} command= option= word i positional=0 rest=\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        word=${COMP_WORDS[i]}\n"
         "        if [[ -n $option ]]; then\n"
         "            # --option=value comes as three words where = breaks words.\n"
         "            [[ $word == = ]] || option=\n"
         "            continue\n"
         "        fi\n"
         "        if [[ -z $rest && $word == -- ]]; then\n"
         "            rest=1\n"
         "            continue\n"
         "        fi\n"
         "        if [[ -z $rest && $word == -?* ]]; then\n"
         "            [[ $word != *=* ]] && " +
         fn +
         "_takes_value \"$command\" \"$word\" && option=$word\n"
         "            continue\n"
         "        fi\n"
         "        if [[ -z $command && $positional == 0 ]] && " +
         fn +
         "_is_command \"$word\"; then\n"
         "            command=$word\n"
         "            continue\n"
         "        fi\n"
         "        ((positional++))\n"
         "    done\n"
         "    [[ $cur == = ]] && cur=\n"
         "    if [[ -n $option ]]; then\n"
         "        " +
         fn +
         "_value \"$command\" \"$option\" \"$cur\"\n"
         "    elif [[ -z $rest && $cur == -* ]]; then\n"
         "        local IFS=$' \\t\\n'\n"
         "        COMPREPLY=($(compgen -W \"$(" +
         fn +
         "_options \"$command\")\" -- \"$cur\"))\n"
         "    else\n"
         "        " +
         fn +
         "_positional \"$command\" \"$positional\" \"$cur\"\n"
         "    fi\n"
         "}\n\n"
         "complete -F " +
         fn + " " + model.program + "\n";
    return s;
}

// ---- zsh ----

std::string zsh_quoted(const std::string& text)
{
    // The text goes between single quotes, where zsh knows no escape: a quote closes the string,
    // adds an escaped quote and opens it again.
    std::string quoted;
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted;
}

// Text inside an _arguments [description] or a _describe item.
std::string zsh_help(const std::string& text)
{
    // Brackets, colons and backslashes delimit or escape the fields of a spec, so they get a
    // backslash first. Quoting comes second; the other way round, the backslash it inserts would
    // be doubled.
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\' || c == ':')
            out += '\\';
        out += c;
    }
    return zsh_quoted(out);
}

std::string zsh_action(const Completes& value)
{
    // A single space is the _arguments action that shows the message and offers no matches, which
    // suits a free value such as a number.
    switch (value.kind) {
    case ValueKind::Nothing:
        return " ";
    case ValueKind::Words:
        return "(" + joined(value.items, " ") + ")";
    case ValueKind::Files:
        if (value.items.empty())
            return "_files";
        // In the pattern, (#i) ignores letter case and (-.) keeps regular files, symbolic links
        // followed.
        if (value.items.size() == 1)
            return "_files -g \"*.(#i)" + value.items[0] + "(-.)\"";
        return "_files -g \"*.(#i)(" + joined(value.items, "|") + ")(-.)\"";
    case ValueKind::Folders:
        return "_files -/";
    }
    return " ";
}

std::string zsh_specs(const Scope& scope, bool with_positionals)
{
    // Each spec opens with a backslash and line break, so the result can be appended straight to
    // an _arguments call and is simply empty for an empty scope.
    std::string s;
    for (const OptionModel& option : scope.options) {
        // The list in parentheses stops zsh from offering --help once -h is typed, and the
        // reverse. One name needs no list.
        const std::string excludes = option.names.size() > 1 ? "(" + joined(option.names, " ") + ")" : "";
        for (const std::string& name : option.names) {
            s += " \\\n    '" + excludes + name;
            // A long name gets "=", which allows both --method=2 and --method 2. The label is the
            // last name without its dashes, so the spec reads --method=[help]:method:(1 2).
            if (option.takes_value)
                s += (name.compare(0, 2, "--") == 0 ? "=" : "") + std::string("[") + zsh_help(option.help) +
                     "]:" + zsh_quoted(option.names.back().substr(option.names.back().find_first_not_of('-'))) + ":" +
                     zsh_quoted(zsh_action(option.value)) + "'";
            else
                s += "[" + zsh_help(option.help) + "]'";
        }
    }
    if (with_positionals)
        for (const PositionalModel& positional : scope.positionals)
            s += std::string(" \\\n    '") + (positional.repeats ? "*" : "") + ":" + zsh_quoted(positional.name) + ":" +
                 zsh_quoted(zsh_action(positional.value)) + "'";
    return s;
}

std::string zsh_script(const Model& model)
{
    const std::string fn = "_" + identifier(model.program);
    std::string s = "#compdef " + model.program +
                    "\n"
                    "# zsh completion for " +
                    model.program + ", made by '" + model.program +
                    " completion zsh' from its options.\n"
                    "# Put it in a folder of $fpath as _" +
                    model.program + " before compinit runs.\n\n";
    s += fn + "()\n{\n    local curcontext=$curcontext state state_descr line ret=1\n    typeset -A opt_args\n";
    // Without subcommands one _arguments call covers everything, and the rest of the function is
    // not needed.
    if (model.commands.empty()) {
        s += "    _arguments -s" + zsh_specs(model.top, true) + " && ret=0\n    return ret\n}\n\n";
        return s + fn + " \"$@\"\n";
    }
    // The *:: form cuts words and CURRENT down to the arguments after the program's options, so
    // below this line words[1] is the subcommand and CURRENT is 1 while it is being typed.
    s += "    _arguments -C" + zsh_specs(model.top, false) + " \\\n    '*:: :->argument' && ret=0\n";
    s += "    [[ $state == argument ]] || return ret\n";
    s += "    local -a commands\n    commands=(";
    for (const Scope& command : model.commands)
        s += "\n        '" + zsh_help(command.name) + ":" + zsh_help(command.help) + "'";
    s += "\n    )\n";
    s += "    if ((CURRENT == 1)); then\n";
    // When the first word may also be an argument, _alternative offers both groups; _describe
    // alone would offer subcommands only.
    if (!model.top.positionals.empty())
        s += "        _alternative 'commands:subcommand:_describe -t commands subcommand commands' 'arguments:" +
             zsh_quoted(model.top.positionals.front().name) + ":" +
             zsh_quoted(zsh_action(model.top.positionals.front().value)) + "'\n";
    else
        s += "        _describe -t commands '" + zsh_quoted(model.program) + " subcommand' commands\n";
    s += "        return\n    fi\n    curcontext=${curcontext%:*:*}:" + model.program + "-$words[1]:\n";
    s += "    case $words[1] in\n";
    // In each arm words[1] is the subcommand, which _arguments takes as the command word, so its
    // specs count from the word after it.
    for (const Scope& command : model.commands)
        s += "    " + command.name + ")\n        _arguments -s" + zsh_specs(command, true) + " && ret=0\n        ;;\n";
    if (!model.top.positionals.empty()) {
        const PositionalModel& last = model.top.positionals.back();
        s += "    *)\n        " + zsh_action(last.value) + " && ret=0\n        ;;\n";
    }
    s += "    esac\n    return ret\n}\n\n";
    // The file is autoloaded, so its first run has to complete as well as define the function;
    // this closing call does that.
    return s + fn + " \"$@\"\n";
}

// ---- fish ----

std::string fish_quoted(const std::string& text)
{
    // Inside single quotes fish treats only the backslash and the quote as escapable, so no other
    // character needs care.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string fish_value(const std::string& fn, const Completes& value)
{
    switch (value.kind) {
    case ValueKind::Nothing:
        return "";
    case ValueKind::Words:
        return " -a " + fish_quoted(joined(value.items, " "));
    case ValueKind::Files:
        // The parentheses are a command substitution that fish runs at completion time, one
        // candidate per line of output. The quotes keep it from running when the script is loaded.
        return " -a " +
               fish_quoted("(" + fn + "_files" + (value.items.empty() ? "" : " " + joined(value.items, " ")) + ")");
    case ValueKind::Folders:
        // Given "-" as its argument, the helper prints folders and rejects every other path.
        return " -a " + fish_quoted("(" + fn + "_files -)");
    }
    return "";
}

std::string fish_lines(const std::string& program, const std::string& fn, const Scope& scope,
                       const std::string& condition)
{
    std::string s;
    // Each line carries the condition, which is how fish, having one flat list per program, keeps
    // the scopes apart.
    const std::string head = "complete -c " + program + " -n " + fish_quoted(condition);
    for (const OptionModel& option : scope.options) {
        std::string line = head;
        // All names go on one line as a single option: -h and --help become -s h -l help.
        for (const std::string& name : option.names)
            line += (name.compare(0, 2, "--") == 0 ? " -l " + name.substr(2) : " -s " + name.substr(1));
        // With -x the option requires a value and plain file names are not offered for it.
        if (option.takes_value)
            line += " -x" + fish_value(fn, option.value);
        s += line + " -d " + fish_quoted(option.help) + "\n";
    }
    // No position is passed on, so the values of each positional are offered wherever the
    // condition holds.
    for (const PositionalModel& positional : scope.positionals)
        s += head + fish_value(fn, positional.value) + "\n";
    return s;
}

std::string fish_script(const Model& model)
{
    const std::string fn = "__" + identifier(model.program);
    std::string s = "# fish completion for " + model.program + ", made by '" + model.program +
                    " completion fish' from its options.\n"
                    "# Put it in ~/.config/fish/completions/" +
                    model.program + ".fish, or source it.\n\n";
    // Files ending in one of the extensions (any with none), and folders;
    // with "-" folders alone.
    s += "function " + fn +
         "_files\n"
         "    set -l token (commandline -ct)\n"
         "    for path in $token*\n"
         "        if test -d $path\n"
         "            echo $path/\n"
         "        else if test (count $argv) -eq 0\n"
         "            echo $path\n"
         "        else if test \"$argv\" != -; and string match -qir -- '\\.('(string join '|' $argv)')$' $path\n"
         "            echo $path\n"
         "        end\n"
         "    end\n"
         "end\n\n";
    // Turns off fish's own file completion for the program; files then come only from the helper
    // above.
    s += "complete -c " + model.program + " -f\n";
    std::vector<std::string> names;
    for (const Scope& command : model.commands)
        names.push_back(command.name);
    // The program's options are offered until a subcommand has been typed. With no subcommands the
    // condition is true, which always succeeds.
    const std::string outside = names.empty() ? "true" : "not __fish_seen_subcommand_from " + joined(names, " ");
    s += fish_lines(model.program, fn, model.top, outside);
    // A subcommand only where it can be: as the first argument.
    for (const Scope& command : model.commands)
        s += "complete -c " + model.program + " -n __fish_use_subcommand -a " + command.name + " -d " +
             fish_quoted(command.help) + "\n";
    for (const Scope& command : model.commands)
        s += fish_lines(model.program, fn, command, "__fish_seen_subcommand_from " + command.name);
    return s;
}

}  // namespace

// The two validators do separate work: IsMember refuses other values during the parse, and the tag
// only tells the scripts what to offer.
CLI::Option* one_of(CLI::Option* option, const std::vector<std::string>& values)
{
    option->check(CLI::IsMember(values));
    return tag(option, "words", values);
}

// Give extensions in lower case and without the dot, as the bash script compares them with a
// lower-cased name. An empty list offers any file. Nothing is checked during the parse.
CLI::Option* complete_files(CLI::Option* option, const std::vector<std::string>& extensions)
{
    return tag(option, "files", extensions);
}

CLI::Option* complete_folders(CLI::Option* option)
{
    return tag(option, "folders", {});
}

// The option is bound to the string that shell points to, and no copy of the pointer is kept here,
// so the caller must hold its own until the parse is over. The value is restricted to the three
// names completion_script knows.
CLI::App* add_completion_command(CLI::App& app, std::shared_ptr<std::string> shell)
{
    CLI::App* command = app.add_subcommand(
        "completion",
        "Print the completion script for bash, zsh or fish (their installed places: " + app.get_name() + "(1))");
    one_of(command->add_option("SHELL", *shell, "bash, zsh or fish")->required(), {"bash", "zsh", "fish"});
    return command;
}

// The model is made afresh from the app on each call. A shell name other than the three gives an
// empty script, not an error.
std::string completion_script(CLI::App& app, const std::string& shell)
{
    const Model model = model_of(app);
    if (shell == "bash")
        return bash_script(model);
    if (shell == "zsh")
        return zsh_script(model);
    if (shell == "fish")
        return fish_script(model);
    return std::string();
}

void print_completion_script(CLI::App& app, const std::string& shell)
{
    const std::string script = completion_script(app, shell);
    // Written by length, so a percent sign in the script is plain text. The result is not looked
    // at here; a failed write remains visible in the error state of stdout for the caller to test.
    fwrite(script.data(), 1, script.size(), stdout);
}

}  // namespace modern
