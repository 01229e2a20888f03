/*
 * Finds the first subcommand or option on a command line that the CLI11 app does not declare, and
 * words the problem for a usage message. unknown_name_problem walks argv once, moving from the app
 * to a subcommand when a word names one, and hands an unknown word to unknown_option or
 * unknown_subcommand. Both ask nearest_name for a likely candidate, which tries beginnings first
 * and edit distance second. Only the app's declarations are read, and no state is kept between
 * calls.
 */
#include "tools/modern/did_you_mean.h"

#include <algorithm>

namespace modern {

namespace {

// Changes A to Z alone, whatever the locale; other bytes, such as those of UTF-8 letters, stay as
// they are.
std::string lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Edits from a to b: letters added, removed, changed, two neighbours swapped.
size_t edit_distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j of b. The extra row
    // and column stand for the empty string, so empty input needs no case of its own.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // In order: a letter of a removed, a letter of b added, a letter changed (free when
            // both are the same).
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two swapped neighbours cost one edit: "ab" to "ba" is d[0][0] + 1 = 1, where two
            // changes would cost 2. The tests on i and j keep the indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string strip_dashes(const std::string& name)
{
    // A name of dashes alone gives an empty string, which nearest_name answers with no candidate.
    const size_t letters = name.find_first_not_of('-');
    return letters == std::string::npos ? std::string() : name.substr(letters);
}

// The long and short names of `app`'s options, with their dashes.
std::vector<std::string> option_names(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// The option of `app` that `name` ("--output", "-o") is, or null.
const CLI::Option* find_option(const CLI::App& app, const std::string& name)
{
    // `name` must have its dash and at least one more character, as the callers see to: "--output"
    // is looked up as "output" among the long names, "-o" as "o" among the short ones. Case counts
    // here, unlike in nearest_name.
    const bool is_long = name.size() > 2 && name[1] == '-';
    const std::string bare = name.substr(is_long ? 2 : 1);
    for (const CLI::Option* option : app.get_options()) {
        const std::vector<std::string>& names = is_long ? option->get_lnames() : option->get_snames();
        if (std::find(names.begin(), names.end(), bare) != names.end())
            return option;
    }
    return nullptr;
}

std::vector<const CLI::App*> subcommands_of(const CLI::App& app)
{
    // The filter accepts everything so that CLI11 returns the declared subcommands; without a
    // filter it returns those already parsed.
    return app.get_subcommands([](const CLI::App*) { return true; });
}

// The subcommands of `top` other than `app` that have the option `name`:
// "extract and sheet".
std::string others_with(const CLI::App& top, const CLI::App& app, const std::string& name)
{
    std::vector<std::string> owners;
    for (const CLI::App* subcommand : subcommands_of(top))
        if (subcommand != &app && find_option(*subcommand, name) != nullptr)
            owners.push_back(subcommand->get_name());
    std::string text;
    // Commas between the names but "and" before the last: three owners read "a, b and c", two read
    // "a and b".
    for (size_t i = 0; i < owners.size(); ++i)
        text += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
    return text;
}

std::string unknown_option(const CLI::App& app, const CLI::App& top, const std::string& name)
{
    std::vector<std::string> candidates;
    for (const std::string& candidate : option_names(app))
        if (candidate.size() > 2)  // a single letter is no likelier than another
            candidates.push_back(candidate);
    // The subcommand's name goes in front only when the option was looked up in a subcommand, not
    // in the app itself.
    std::string problem = (&app == &top ? std::string() : app.get_name() + ": ") + "unknown option '" + name + "'";
    // A near name in the same command wins over the owners below, which are told only when nothing
    // is near.
    const std::string near = name.size() > 2 ? nearest_name(name, candidates) : std::string();
    const std::string owners = others_with(top, app, name);
    if (!near.empty())
        problem += " (did you mean '" + near + "'?)";
    else if (!owners.empty() && &app == &top)
        problem += " (an option of " + owners + ": put it after the subcommand)";
    else if (!owners.empty())
        problem += " (an option of " + owners + ")";
    return problem;
}

std::string unknown_subcommand(const CLI::App& app, const std::string& name)
{
    std::vector<std::string> names;
    for (const CLI::App* subcommand : subcommands_of(app))
        names.push_back(subcommand->get_name());
    const std::string near = nearest_name(name, names);
    if (!near.empty())
        return "unknown subcommand '" + name + "' (did you mean '" + near + "'?)";
    std::string all;
    for (const std::string& known : names)
        all += (all.empty() ? "" : ", ") + known;
    return "unknown subcommand '" + name + "' (the subcommands: " + all + ")";
}

}  // namespace

std::string nearest_name(const std::string& typed, const std::vector<std::string>& candidates)
{
    // Dashes are dropped on both sides, so that they count neither as edits nor towards the
    // candidate's length in the limit below.
    const std::string bare = lower(strip_dashes(typed));
    if (bare.empty())
        return std::string();
    std::string begun;
    size_t begins = 0;
    for (const std::string& candidate : candidates) {
        // A candidate shorter than `bare` cannot match, since compare then sees fewer letters.
        if (bare.size() >= 2 && lower(strip_dashes(candidate)).compare(0, bare.size(), bare) == 0) {
            ++begins;
            begun = candidate;
        }
    }
    // One match settles it: "ext" gives "extract". With two or more the beginning decides nothing,
    // and the edits do.
    if (begins == 1)
        return begun;
    std::string best;
    size_t best_distance = 0;
    for (const std::string& candidate : candidates) {
        const std::string known = lower(strip_dashes(candidate));
        const size_t distance = edit_distance(bare, known);
        // The limit follows the candidate's length: "extract" has 7 letters, so 7 / 3 = 2 edits
        // are allowed and "extrct", at 1, is near. best.empty() lets the first near candidate in,
        // as best_distance starts at 0; the strict comparison then keeps the earlier of two
        // equals.
        if (distance <= std::max<size_t>(1, known.size() / 3) && (best.empty() || distance < best_distance)) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::string unknown_name_problem(const CLI::App& app, int argc, const char* const* argv)
{
    // Where options are looked up: the app until a subcommand is named, then that subcommand to
    // the end of the line.
    const CLI::App* current = &app;
    const bool has_subcommands = !subcommands_of(app).empty();
    // A program with arguments of its own (desquish's files) takes a word
    // that names no subcommand as one of them.
    const bool takes_positionals =
        !app.get_options([](const CLI::Option* option) { return option->get_positional(); }).empty();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        const bool is_long = arg.size() > 2 && arg[0] == '-' && arg[1] == '-';
        // A lone "-" and a dash before a digit, as in "-5", are values and not option names.
        const bool is_short =
            !is_long && arg.size() > 1 && arg[0] == '-' && arg[1] != '-' && !(arg[1] >= '0' && arg[1] <= '9');
        if (is_long || is_short) {
            // The name without its value: "--format=png" gives "--format", "-ofile" gives "-o".
            const std::string name = is_long ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
            const CLI::Option* option = find_option(*current, name);
            // A long name after one dash: "-json", or "-pictures", which is
            // -p with the value "ictures" to CLI11.
            if (is_short && arg.size() > 2 && find_option(*current, "-" + arg) != nullptr) {
                // Tested before the plain unknown option, because a known -p would otherwise let
                // "-pictures" through. Adding one dash to `arg` makes the long name.
                const std::string where = current == &app ? std::string() : current->get_name() + ": ";
                if (option == nullptr)
                    return where + "unknown option '" + arg + "' (did you mean '-" + arg + "'?)";
                return where + "'" + arg + "' is " + name + " with the value '" + arg.substr(2) + "' (did you mean '-" +
                       arg + "'?)";
            }
            if (option == nullptr)
                return unknown_option(*current, app, name);
            // Its value in the next argument, unless given with it.
            const bool value_with_it = is_long ? arg.find('=') != std::string::npos : arg.size() > 2;
            // A flag has type size 0 and takes no value. For other options the next argument is
            // stepped over, or a value would be checked as an option or subcommand name.
            if (option->get_type_size() > 0 && !value_with_it)
                ++i;
            continue;
        }
        // Only words before the first subcommand can name one; later words are left alone.
        if (current == &app && has_subcommands) {
            const std::vector<const CLI::App*> named =
                app.get_subcommands([&arg](const CLI::App* subcommand) { return subcommand->get_name() == arg; });
            if (!named.empty())
                current = named.front();
            else if (!takes_positionals)
                return unknown_subcommand(app, arg);
        }
    }
    return std::string();
}

}  // namespace modern
