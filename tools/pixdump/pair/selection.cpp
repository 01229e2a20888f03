#include "tools/pixdump/pair/selection.h"

#include <algorithm>

#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace {

bool parse_number(const std::string& text, uint32_t* value)
{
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

bool parse_selection(const std::string& text, SELECTION* selection, std::string* problem)
{
    SELECTION parsed;
    parsed.all = false;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        uint32_t first = 0, last = UINT32_MAX;
        bool good = false;
        if (dash == std::string::npos) {
            good = parse_number(item, &first);
            last = first;
        } else {
            const std::string tail = item.substr(dash + 1);
            good = parse_number(item.substr(0, dash), &first) && (tail.empty() || parse_number(tail, &last));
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
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(parsed.ranges.begin(), parsed.ranges.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& range : parsed.ranges) {
        if (!merged.empty() && (merged.back().second == UINT32_MAX || range.first <= merged.back().second + 1))
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    parsed.ranges = std::move(merged);
    *selection = std::move(parsed);
    return true;
}

SELECTION range_selection(uint32_t first, uint32_t end)
{
    SELECTION selection;
    selection.all = false;
    if (end > first)
        selection.ranges.emplace_back(first, end - 1);
    return selection;
}

bool selection_has(const SELECTION& selection, uint32_t number)
{
    if (selection.all)
        return true;
    // The first range that ends at or after the number.
    const auto it = std::lower_bound(selection.ranges.begin(), selection.ranges.end(), number,
                                     [](const std::pair<uint32_t, uint32_t>& r, uint32_t n) { return r.second < n; });
    return it != selection.ranges.end() && it->first <= number;
}

uint64_t selection_count(const SELECTION& selection, uint32_t count)
{
    if (selection.all)
        return count;
    uint64_t n = 0;
    for (const auto& [first, last] : selection.ranges) {
        if (first >= count)
            break;
        n += uint64_t(std::min(last, count - 1)) - first + 1;
    }
    return n;
}

uint32_t selection_last(const SELECTION& selection)
{
    if (selection.all)
        return UINT32_MAX;
    return selection.ranges.empty() ? 0 : selection.ranges.back().second;
}

int parse_pictures_option(const std::string& text, SELECTION* selection)
{
    *selection = SELECTION{};
    if (text.empty())
        return PIXDUMP_EXIT_OK;
    std::string problem;
    if (parse_selection(text, selection, &problem))
        return PIXDUMP_EXIT_OK;
    modern::report_usage(kProgram, "--pictures: " + problem);
    return PIXDUMP_EXIT_USAGE;
}
