// Which pictures a run takes: all of them, a list of numbers and ranges
// ("0-9,12,40-"), or the pictures of one group of a level sprite pair's INF
// table (the range actordump reports for it).
#ifndef PIXDUMP_SELECTION_H
#define PIXDUMP_SELECTION_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pixdump {

struct Selection {
    bool all = true;
    // When not all: ranges of numbers, first and last included, sorted and apart.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

// Parses a list of numbers and ranges, separated by commas, spaces or both:
// "12", "0-9", "40-" (40 and every picture after it), "-9" (0-9). False, with what is
// wrong in *problem, for a list of no item, an item of anything but digits
// and one '-', a number beyond 32 bits, or a range whose end comes before
// its start.
bool parse_selection(const std::string& text, Selection* selection, std::string* problem);

// The --pictures option: all pictures when `text` is empty, else parse_selection.
//   0 parsed; 2 a usage error (reported)
int parse_pictures_option(const std::string& text, Selection* selection);

// The numbers first to end - 1 (none when end <= first).
Selection range_selection(uint32_t first, uint32_t end);

// Whether a selection (not all) holds an entry of a pair of `count`
// entries, checked before anything is written. `what` is the option as the
// user gave it ("--pictures 100-200"). False, said as
//   "<tab>: <what> selects no entry: the pair has 33 entries, 0 to 32",
// when it holds none; true, with one warning when a range that is not open
// ("30-40", not "30-") passes the pair's end.
bool selection_fits_pair(const Selection& selection, uint32_t count, const std::string& tab, const std::string& what);

bool selection_has(const Selection& selection, uint32_t number);

// How many of the numbers 0 to count - 1 are selected.
uint64_t selection_count(const Selection& selection, uint32_t count);

// The largest number the selection names, UINT32_MAX for an open range or
// all; 0 for an empty selection.
uint32_t selection_last(const Selection& selection);

}  // namespace pixdump

#endif
