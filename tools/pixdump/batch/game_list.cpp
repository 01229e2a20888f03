// pixdump list GAMEDIR: every pair under the folder, its kind, its entries
// and the palette extract would choose, and why; the files that only look
// like a pair with the reason they are left alone. As a table or as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/modern/messages.h"
#include "tools/pixdump/batch/game_setup.h"
#include "tools/pixdump/batch/game_command.h"
#include "tools/pixdump/pair/pair_files.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace {

using batch::FoundPair;
using batch::PairState;
using batch::PaletteChoice;
using batch::PaletteRuleUsed;

// The table's kind cell for any state; print_json calls it only for what is no pair, as it writes
// the kind of a pair in a field of its own.
const char* state_name(const FoundPair& pair)
{
    switch (pair.state) {
    case PairState::Pair:
        return pair_kind_name(pair.kind);
    case PairState::NoPair:
        return "no pair";
    // Leaves the switch for the return below it, so that the function also ends in a value for a
    // state with no case here.
    case PairState::Unreadable:
        break;
    }
    return "unreadable";
}

struct Row {
    std::string path, kind, entries, palette, why;
};

// Row i joins pairs[i] and palettes[i], so setup.palettes must have an element for every found
// TAB, also for one that is no pair.
Row table_row(const batch::GameSetup& setup, size_t i)
{
    const FoundPair& pair = setup.game.pairs[i];
    const PaletteChoice& choice = setup.palettes[i];
    // The values follow the order of Row's fields. This is already the finished row of a TAB that
    // is no pair: dashes, and the reason found for it.
    Row row{batch::pair_key(pair), state_name(pair), "-", "-", pair.reason};
    if (pair.state != PairState::Pair)
        return row;
    row.entries = std::to_string(pair.entries);
    if (pair.packed)
        row.kind += " rnc";
    if (choice.used == PaletteRuleUsed::None) {
        row.palette = "none";
        // Drops the first six characters of the text; substr throws if the text is shorter than
        // that.
        row.why = batch::no_palette_text(choice).substr(6);
    } else {
        row.palette = batch::under_game(setup.game, choice.path);
        row.why = batch::palette_reason(choice);
    }
    return row;
}

// Works in two passes, as the column widths are known only once every row is built and escaped.
void print_table(const batch::GameSetup& setup)
{
    // The heading is a row like the others, so a column is never narrower than its title.
    std::vector<Row> rows{{"pair", "kind", "entries", "palette", "why"}};
    size_t pairs = 0;
    for (size_t i = 0; i < setup.game.pairs.size(); ++i) {
        Row row = table_row(setup, i);
        // Names are shown as messages show them: a line break or an escape
        // sequence in one never reaches the terminal.
        for (std::string* cell : {&row.path, &row.kind, &row.entries, &row.palette, &row.why})
            *cell = modern::escaped(*cell);
        rows.push_back(std::move(row));
        pairs += setup.game.pairs[i].state == PairState::Pair ? 1 : 0;
    }
    // Widths are in bytes, as printf pads; the last column needs none because nothing follows it.
    size_t width[4] = {0, 0, 0, 0};
    for (const Row& row : rows) {
        width[0] = std::max(width[0], row.path.size());
        width[1] = std::max(width[1], row.kind.size());
        width[2] = std::max(width[2], row.entries.size());
        width[3] = std::max(width[3], row.palette.size());
    }
    // Counts both NoPair and Unreadable.
    const size_t others = setup.game.pairs.size() - pairs;
    printf("%s: %zu pair%s, %zu other TAB file%s\n", modern::escaped(setup.game.root).c_str(), pairs,
           pairs == 1 ? "" : "s", others, others == 1 ? "" : "s");
    for (const Row& row : rows)
        printf("%-*s  %-*s  %*s  %-*s  %s\n", int(width[0]), row.path.c_str(), int(width[1]), row.kind.c_str(),
               int(width[2]), row.entries.c_str(), int(width[3]), row.palette.c_str(), row.why.c_str());
}

// ordered_json keeps the keys in the order they are set here, where plain json would sort them by
// name.
void print_json(const batch::GameSetup& setup)
{
    using json = nlohmann::ordered_json;
    json pairs = json::array();
    for (size_t i = 0; i < setup.game.pairs.size(); ++i) {
        const FoundPair& pair = setup.game.pairs[i];
        const PaletteChoice& choice = setup.palettes[i];
        const bool is_pair = pair.state == PairState::Pair;
        const bool has_palette = is_pair && choice.used != PaletteRuleUsed::None;
        json item = json::object();
        item["pair"] = batch::pair_key(pair);
        item["state"] = is_pair ? "pair" : state_name(pair);
        // Both arms are wrapped in json because the conditional operator needs one common type.
        item["kind"] = is_pair ? json(pair_kind_name(pair.kind)) : json(nullptr);
        item["tab"] = pair.tab;
        item["pixels"] = pair.pixels.empty() ? json(nullptr) : json(pair.pixels);
        item["entries"] = is_pair ? json(pair.entries) : json(nullptr);
        item["packed"] = pair.packed;
        item["palette"] = has_palette ? json(choice.path) : json(nullptr);
        item["palette_choice"] = is_pair ? json(batch::palette_reason(choice)) : json(nullptr);
        // The reason for no pair, null for a pair with a palette, or else what kept a palette from
        // being chosen.
        item["problem"] = !is_pair ? json(pair.reason) : has_palette ? json(nullptr) : json(choice.problem);
        item["candidates"] = is_pair && !has_palette ? json(choice.candidates) : json(nullptr);
        pairs.push_back(std::move(item));
    }
    const json top = {{"folder", setup.game.root}, {"pairs", std::move(pairs)}};
    // Names on disk need not be valid UTF-8: with replace, bad bytes become U+FFFD, where the
    // default handler would throw.
    fputs((top.dump(2, ' ', false, json::error_handler_t::replace) + "\n").c_str(), stdout);
}

}  // namespace

int pixdump::run_game_list(const pixdump::ListOptions& options)
{
    batch::GameSetup setup;
    // Any result but zero ends the run as its exit code, before anything is listed.
    if (const int failed =
            batch::set_up_game(options.pair, options.palette, options.palette_map, options.pairs, &setup))
        return failed;
    // Goes through all states: look_at_pair fills packed_twice before it checks the entries, so a
    // TAB that turns out to be no pair can have files here too.
    for (const FoundPair& pair : setup.game.pairs)
        for (const std::string& file : pair.packed_twice)
            report_packed_twice(file);
    if (options.json)
        print_json(setup);
    else
        print_table(setup);
    // Unreadable files and pairs without a palette are part of the listing and do not change the
    // exit code.
    return PIXDUMP_EXIT_OK;
}
