/*
 * Turns text such as "0-9,12,40-" into sorted, separate ranges of picture numbers and answers
 * questions about them. Both ends of a range are included, and an end of UINT32_MAX stands for an
 * open range. Parsing sorts and merges the ranges, and the later lookups and counts depend on that
 * order. A selection whose `all` is set is answered before its ranges are looked at.
 */
#include "tools/pixdump/pair/selection.h"

#include <algorithm>

#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

bool parse_number(const std::string& text, uint32_t* value)
{
    // Ten digits are enough for 4294967295, and the largest ten-digit number fits easily in 64
    // bits, so the sum cannot overflow before the range check. Leading zeros count towards the
    // ten.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    *value = uint32_t(v);
    return true;
}

}  // namespace

// Works on a local copy and moves it out at the end, so *selection is unchanged on failure and
// *problem is set only then.
bool parse_selection(const std::string& text, Selection* selection, std::string* problem)
{
    Selection parsed;
    parsed.all = false;
    // Items are separated by commas, spaces or both, as the gallery page's
    // filter box takes them: "0-9, 12" is "0-9,12".
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
    size_t start = 0;
    for (;;) {
        // Runs of separators are skipped before each item, so doubled, leading and trailing commas
        // do no harm.
        while (start < text.size() && separator(text[start]))
            ++start;
        if (start == text.size())
            break;
        size_t end = start;
        while (end < text.size() && !separator(text[end]))
            ++end;
        const std::string item = text.substr(start, end - start);
        start = end;
        const size_t dash = item.find('-');
        // These defaults serve the open forms: "40-" keeps last at UINT32_MAX and "-9" keeps first
        // at 0.
        uint32_t first = 0, last = UINT32_MAX;
        bool good = false;
        if (dash == std::string::npos) {
            good = parse_number(item, &first);
            last = first;
        } else {
            // "-9" is 0-9, as the gallery's filter reads it; "-" alone is nothing.
            const std::string head = item.substr(0, dash);
            const std::string tail = item.substr(dash + 1);
            // Only the first dash splits the item, so "1-2-3" leaves the tail "2-3", which is no
            // number and is refused.
            good = (head.empty() ? !tail.empty() : parse_number(head, &first)) &&
                   (tail.empty() || parse_number(tail, &last));
        }
        if (!good) {
            *problem = "'" + item + "' is not a picture number or range (such as 0-9,12,40-)";
            return false;
        }
        if (last < first) {
            *problem = "the range '" + item + "' ends before it starts";
            return false;
        }
        parsed.ranges.emplace_back(first, last);
    }
    // Reached with no ranges when the text is empty or holds separators alone.
    if (parsed.ranges.empty()) {
        *problem = "'" + text + "' names no picture (give numbers and ranges, such as 0-9,12,40-)";
        return false;
    }
    std::sort(parsed.ranges.begin(), parsed.ranges.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& range : parsed.ranges) {
        // Neighbours join as well as overlaps: 0-4 and 5-9 become 0-9. The UINT32_MAX test comes
        // first because adding 1 to it would wrap to 0 and keep a later range from joining an open
        // one.
        if (!merged.empty() && (merged.back().second == UINT32_MAX || range.first <= merged.back().second + 1))
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    parsed.ranges = std::move(merged);
    *selection = std::move(parsed);
    return true;
}

// Here end is the first number left out: 3 and 7 give the range 3-6. When end is not above first,
// the selection has no ranges and selects nothing.
Selection range_selection(uint32_t first, uint32_t end)
{
    Selection selection;
    selection.all = false;
    if (end > first)
        selection.ranges.emplace_back(first, end - 1);
    return selection;
}

namespace {

std::string pair_range(uint32_t count)
{
    if (count == 0)
        return "the pair has no entries";
    if (count == 1)
        return "the pair has 1 entry, 0";
    return "the pair has " + std::to_string(count) + " entries, 0 to " + std::to_string(count - 1);
}

}  // namespace

bool selection_fits_pair(const Selection& selection, uint32_t count, const std::string& tab, const std::string& what)
{
    if (selection.all)
        return true;
    // A pair without entries ends here too, unless everything is selected, so count - 1 below
    // cannot wrap.
    if (selection_count(selection, count) == 0) {
        modern::report(kProgram, tab, what + " selects no entry", pair_range(count));
        return false;
    }
    // An open range such as "40-" is meant to run past the end and raises no note. Numbers past
    // the end are only reported; the selection is still accepted and is not cut down.
    const bool past_end = std::any_of(selection.ranges.begin(), selection.ranges.end(), [count](const auto& range) {
        return range.second != UINT32_MAX && range.second >= count;
    });
    if (past_end)
        modern::report(kProgram, tab, what,
                       pair_range(count) + "; the numbers past " + std::to_string(count - 1) + " are left out");
    return true;
}

bool selection_has(const Selection& selection, uint32_t number)
{
    if (selection.all)
        return true;
    // The first range that ends at or after the number.
    const auto it = std::lower_bound(selection.ranges.begin(), selection.ranges.end(), number,
                                     [](const std::pair<uint32_t, uint32_t>& r, uint32_t n) { return r.second < n; });
    // With ranges 0-9 and 12, the number 11 finds the range 12, which starts after it, so it is
    // not selected. The binary search needs the ranges sorted and not overlapping.
    return it != selection.ranges.end() && it->first <= number;
}

uint64_t selection_count(const Selection& selection, uint32_t count)
{
    if (selection.all)
        return count;
    uint64_t n = 0;
    for (const auto& [first, last] : selection.ranges) {
        // The ranges are sorted, so all after this one start past the end as well.
        if (first >= count)
            break;
        // The range is cut at the last entry. "0-9,12,40-" in a pair of 50 entries counts 10 + 1 +
        // 10 = 21.
        n += uint64_t(std::min(last, count - 1)) - first + 1;
    }
    return n;
}

// The last range holds the highest number because the ranges are sorted and merged. A selection
// without ranges gives 0, the same as one of picture 0 alone.
uint32_t selection_last(const Selection& selection)
{
    if (selection.all)
        return UINT32_MAX;
    return selection.ranges.empty() ? 0 : selection.ranges.back().second;
}

int parse_pictures_option(const std::string& text, Selection* selection)
{
    *selection = Selection{};
    // An empty text succeeds and leaves the default selection set above. A refused text leaves
    // that default as well, so the caller must go by the exit code.
    if (text.empty())
        return PIXDUMP_EXIT_OK;
    std::string problem;
    if (parse_selection(text, selection, &problem))
        return PIXDUMP_EXIT_OK;
    modern::report_usage(kProgram, "--pictures: " + problem);
    return PIXDUMP_EXIT_USAGE;
}

}  // namespace pixdump
