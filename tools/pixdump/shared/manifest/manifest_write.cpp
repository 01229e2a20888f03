/*
 * Builds the text of a pixdump.json and gathers what goes into it. The text comes in three pieces
 * that must be joined in order: manifest_head leaves the "entries" array open, manifest_entry adds
 * one object per call, and manifest_tail closes the array and the document. pair_manifest_head
 * fills the head from an opened pair, and record_groups adds the INF values to it. collect_offsets
 * must run before shared_with, which searches the sorted keys it leaves. Failures are returned as
 * false or shown as an empty result; only collect_offsets also reports one to the user.
 */
#include "tools/pixdump/shared/manifest/manifest_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/checked_size.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

using nlohmann::json;

json text_or_null(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// A name that is no UTF-8 (possible on POSIX) is written with U+FFFD where
// it is not, rather than refused.
std::string dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "YYYY-MM-DDTHH:MM:SS.NNNNNNNNNZ" for a time in seconds and nanoseconds
// since 1970 (days to a date by the proleptic Gregorian calendar).
std::string utc_text(int64_t seconds, long nanoseconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -1 second,
    // days goes from 0 to -1 and rest becomes 86399, giving 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days are counted from 1 March of year 0, so that a leap day falls at the end of its year,
    // and split into eras of 400 years, which have 146097 days each. Day 0 (1 January 1970) gives
    // z 719468, era 4 and doe 135080.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The year within the era, 0 to 399: the leap days are taken out before dividing by 365. For
    // doe 135080 this is 134991 / 365 = 369, and doy below is 306.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. With doy 306, mp is 10, so day is 1 and month is 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year: 369 + 1600 + 1 = 1970.
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[160];
    snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%09ldZ", static_cast<long long>(year),
             static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
             static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60), nanoseconds);
    return text;
}

}  // namespace

// Two lower-case digits per byte, high half first, so 10 becomes "0a"; bytes_from_hex reads this
// back.
std::string hex_text(const std::vector<unsigned char>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Takes digits of either case. Text of odd length is refused with *bytes untouched, but a bad
// digit is found only after clearing, so *bytes then holds the bytes decoded before it. Empty text
// succeeds with no bytes.
bool bytes_from_hex(const std::string& text, std::vector<unsigned char>* bytes)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (text.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return true;
}

// On failure the stamp is left as it was.
bool stamp_input(const std::string& path, InputStamp* stamp)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0)
        return false;
    stamp->bytes = int64_t(st.st_size);
    // This stat structure gives whole seconds only, so the fraction is written as zeros.
    stamp->modified = utc_text(int64_t(st.st_mtime), 0);
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    stamp->bytes = int64_t(st.st_size);
    stamp->modified = utc_text(int64_t(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec));
#endif
    return true;
}

bool collect_offsets(OpenedPair* pair, SharedOffsets* offsets)
{
    std::vector<uint64_t>& keys = offsets->keys;
    // The offset is in the high half and the entry number in the low half, so sorting orders by
    // offset first, then by number. Entry 3 at offset 16 becomes 16 * 2^32 + 3.
    const auto key = [](uint32_t offset, uint32_t number) { return uint64_t(offset) << 32 | number; };
    if (!resize_checked(keys, pair->count)) {
        modern::report_system(kProgram, pair->files.tab, "cannot read", ENOMEM);
        return false;
    }
    const PairKindRecord& kind = pair_kind(pair->kind);
    for (uint32_t k = 0; k < pair->count; ++k)
        keys[k] = key(kind.entry_offset(*pair, k), k);
    std::sort(keys.begin(), keys.end());
    return true;
}

// Gives the first entry in the TAB with the same offset, or -1 when there is none before this one.
// If entries 2, 5 and 7 share an offset, 5 and 7 both give 2, and 2 gives -1.
int64_t shared_with(const SharedOffsets& offsets, const PAIR_ENTRY& entry)
{
    // The walk's last entry may hold no picture at all.
    if (entry.status == entry::Status::End)
        return -1;
    // Cast to 32 bits as the keys were, so a negative offset matches its own key and does not
    // spread its sign into the high half.
    const uint64_t offset = uint32_t(entry.offset);
    // The offset with number 0 is the lowest key it can have, so the search lands on its lowest
    // entry number.
    const auto first = std::lower_bound(offsets.keys.begin(), offsets.keys.end(), offset << 32);
    if (first == offsets.keys.end() || (*first >> 32) != offset)
        return -1;
    const uint32_t number = uint32_t(*first);
    return number < entry.number ? int64_t(number) : -1;
}

// has_groups is set even for an empty path; the manifest then has "inf" as null beside the groups.
void record_groups(const std::string& path, const LEVSPRITESINF& table, const std::vector<unsigned char>& tail,
                   ManifestHead* head)
{
    head->inf = path;
    head->groups = inf_values(table);
    head->has_groups = true;
    head->inf_tail = tail;
}

ManifestHead pair_manifest_head(const OpenedPair& pair, const std::string& palette_path, bool full_range)
{
    ManifestHead head;
    head.kind = pair.kind;
    head.tab = pair.files.tab;
    head.pixels = pair.files.pixel;
    head.tab_rnc = pair.tab_rnc;
    head.pixels_rnc = pair.pixel_rnc;
    head.palette = palette_path;
    head.full_range = full_range;
    const PairExtras extras = pair_extras(pair);
    head.tab_leading = extras.leading;
    head.tab_tail = extras.tail;
    head.pixels_word = extras.word;
    // The results are not checked: a file that cannot be examined does not stop the manifest, and
    // its stamp stays as the head was created with.
    stamp_input(pair.files.tab, &head.tab_stamp);
    stamp_input(pair.files.pixel, &head.pixels_stamp);
    stamp_input(palette_path, &head.palette_stamp);
    return head;
}

std::string manifest_head(const ManifestHead& head)
{
    std::string text = "{\n";
    const auto field = [&text](const char* name, const json& value) {
        text += "  \"";
        text += name;
        // Each field may end in a comma because "entries" always follows the last one.
        text += "\": " + dump(value) + ",\n";
    };
    field("format", kManifestFormat);
    field("kind", pair_kind_name(head.kind));
    field("tab", head.tab);
    field("pixels", head.pixels);
    if (head.tab_rnc > 0)
        field("tab_rnc", head.tab_rnc);
    if (head.pixels_rnc > 0)
        field("pixels_rnc", head.pixels_rnc);
    field("palette", text_or_null(head.palette));
    field("full_range", head.full_range);
    field("pictures", text_or_null(head.pictures));
    if (!head.editor_palette.empty())
        field("editor_palette", head.editor_palette);
    if (!head.working_folder.empty())
        field("working_folder", head.working_folder);
    if (head.has_groups) {
        field("inf", text_or_null(head.inf));
        text += "  \"groups\": [";
        for (size_t g = 0; g < head.groups.size(); ++g) {
            if (g != 0)
                text += ", ";
            text += std::to_string(head.groups[g]);
        }
        text += "],\n";
        if (!head.inf_tail.empty()) {
            text += "  \"inf_tail\": [";
            for (size_t b = 0; b < head.inf_tail.size(); ++b)
                text += (b != 0 ? ", " : "") + std::to_string(head.inf_tail[b]);
            text += "],\n";
        }
    }
    if (!head.palette_choice.empty())
        field("palette_choice", head.palette_choice);
    if (!head.tab_leading.empty())
        field("tab_leading", hex_text(head.tab_leading));
    if (!head.tab_tail.empty())
        field("tab_tail", hex_text(head.tab_tail));
    // A negative value stands for no word; 0 is a real value and is written.
    if (head.pixels_word >= 0)
        field("pixels_word", head.pixels_word);
    const auto stamp = [&field](const char* bytes, const char* modified, const InputStamp& input) {
        // A negative size marks a stamp that was not taken, and both of its fields are left out.
        if (input.bytes < 0)
            return;
        field(bytes, input.bytes);
        field(modified, input.modified);
    };
    stamp("tab_bytes", "tab_modified", head.tab_stamp);
    stamp("pixels_bytes", "pixels_modified", head.pixels_stamp);
    stamp("palette_bytes", "palette_modified", head.palette_stamp);
    text += "  \"entries\": [";
    return text;
}

// The separator goes before the entry, so the caller passes true for the first entry only and need
// not know which is last.
std::string manifest_entry(const ManifestEntry& m, bool first)
{
    const PAIR_ENTRY& e = m.entry;
    // Keys in this order, for a reader who reads the file by eye. An entry
    // is written for every TAB entry, so its integers are put as decimal
    // text (what JSON makes of them) rather than through a JSON value each;
    // the names, which come from outside, go through the JSON writer.
    std::string text = first ? "\n    {" : ",\n    {";
    bool comma = false;
    const auto key = [&](const char* name) {
        if (comma)
            text += ", ";
        comma = true;
        text += '"';
        text += name;
        text += "\": ";
    };
    // For values written as they are, negative ones included: an offset may be below zero and must
    // not turn into null.
    const auto number = [&](const char* name, int64_t value) {
        key(name);
        text += std::to_string(value);
    };
    // Here a negative value means absent, while 0 stays 0: transparent colour 0 differs from none.
    const auto number_or_null = [&](const char* name, int64_t value) {
        key(name);
        text += value < 0 ? "null" : std::to_string(value);
    };
    const auto name_or_null = [&](const char* name, const std::string& value) {
        key(name);
        text += value.empty() ? "null" : dump(json(value));
    };
    number("number", e.number);
    name_or_null("file", m.file);
    name_or_null("mask", m.mask);
    number_or_null("transparent", m.transparent);
    number("offset", e.offset);
    number_or_null("width", e.width);
    number_or_null("height", e.height);
    number("bytes", e.bytes);
    key("status");
    text += '"';
    text += entry::status_name(e.status);
    text += '"';
    number_or_null("shares", m.shares);
    if (!m.tab_rest.empty()) {
        key("tab_rest");
        text += '"' + hex_text(m.tab_rest) + '"';
    }
    text += "}";
    return text;
}

std::string manifest_tail(bool any_entries)
{
    // With no entries the bracket closes on the line where it opened, giving "entries": [].
    return any_entries ? "\n  ]\n}\n" : "]\n}\n";
}

// The folder extract runs in, from the output folder, for pack to find the
// files the manifest names by relative names; empty when there is no such
// path (another drive).
std::string working_folder(const std::string& dir)
{
    std::error_code failure;
    const std::filesystem::path here =
        std::filesystem::weakly_canonical(std::filesystem::current_path(failure), failure);
    if (failure)
        return std::string();
    // The weak form accepts a path whose last parts do not exist yet.
    const std::filesystem::path out = std::filesystem::weakly_canonical(std::filesystem::path(dir), failure);
    if (failure)
        return std::string();
    // Both paths are canonical by now, which this comparison needs as it works on the text alone.
    // Run in /a with output in /a/out, the result is "..".
    const std::filesystem::path relative = here.lexically_relative(out);
    // The generic form uses forward slashes on every platform.
    return relative.empty() ? std::string() : relative.generic_string();
}

}  // namespace pixdump
