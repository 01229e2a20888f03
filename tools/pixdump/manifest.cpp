/*
 * Builds the manifest's JSON text in pieces that the caller joins in order. manifest_head opens
 * the object and leaves its entries array open, manifest_entry makes one object per call, and
 * manifest_tail closes both. The JSON library writes and escapes the values, while the layout
 * around them is put together by hand. note_offset finds entries with an offset already met,
 * through a map the caller keeps from one entry to the next.
 */
#include "tools/pixdump/manifest.h"

#include <nlohmann/json.hpp>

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

json number_or_null(int64_t value)
{
    return value < 0 ? json(nullptr) : json(value);
}

}  // namespace

int64_t note_offset(SHARED_OFFSETS* offsets, const PAIR_ENTRY& entry)
{
    // The walk's last entry may hold no picture at all.
    if (entry.status == ENTRY_END)
        return -1;
    // emplace leaves an offset already in the map alone, so its first entry keeps it: entries 3
    // and 7, both at offset 600, give -1 and then 3, and a later entry there gives 3 too.
    const auto inserted = offsets->first.emplace(entry.offset, entry.number);
    return inserted.second ? -1 : int64_t(inserted.first->second);
}

std::string manifest_head(const MANIFEST_HEAD& head)
{
    std::string text = "{\n";
    // Every field ends in a comma, since the entries array follows the last of them.
    const auto field = [&text](const char* name, const json& value) {
        text += "  \"";
        text += name;
        text += "\": " + dump(value) + ",\n";
    };
    field("format", kManifestFormat);
    field("kind", pair_kind_name(head.kind));
    field("tab", head.tab);
    field("pixels", head.pixels);
    field("palette", text_or_null(head.palette));
    field("full_range", head.full_range);
    field("pictures", text_or_null(head.pictures));
    text += "  \"entries\": [";
    return text;
}

std::string manifest_entry(const MANIFEST_ENTRY& m, bool first)
{
    const PAIR_ENTRY& e = m.entry;
    // Keys in this order, for a reader who reads the file by eye.
    std::string text = first ? "\n    {" : ",\n    {";
    bool comma = false;
    const auto field = [&](const char* name, const json& value) {
        if (comma)
            text += ", ";
        comma = true;
        text += "\"";
        text += name;
        text += "\": " + dump(value);
    };
    field("number", e.number);
    field("file", text_or_null(m.file));
    field("mask", text_or_null(m.mask));
    field("transparent", number_or_null(m.transparent));
    field("offset", e.offset);
    field("width", e.width < 0 ? json(nullptr) : json(e.width));
    field("height", e.height < 0 ? json(nullptr) : json(e.height));
    field("bytes", e.bytes);
    field("status", entry_status_name(e.status));
    field("shares", number_or_null(m.shares));
    text += "}";
    return text;
}

std::string manifest_tail(bool any_entries)
{
    // An entry's text ends without a newline, so the tail supplies it; with no entries the
    // brackets close as [].
    return any_entries ? "\n  ]\n}\n" : "]\n}\n";
}
