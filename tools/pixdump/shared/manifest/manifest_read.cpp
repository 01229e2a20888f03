#include "tools/pixdump/shared/manifest/manifest_read.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/modern/messages.h"
#include "tools/pixdump/shared/picture_format.h"

namespace pixdump {

namespace {

using nlohmann::json;

// A TAB of the most entries a manifest holds, past which no tail reaches.
constexpr size_t kMaxTabTail = 6 * (size_t(kMaxManifestEntries) + 1);

// Deeper than any manifest: nothing past it is kept.
constexpr int kMaxDepth = 16;
// Values quoted in messages are cut to this many characters.
constexpr size_t kQuoted = 40;

// The fields read. Any other field's value is passed over unkept, and a
// list or an object where one of these holds a single value is refused
// before it is built, so that memory follows what is read, not the text.
const char* const kHeadFields[] = {
    "format",           "kind",           "entries",        "tab",          "pixels",          "palette",
    "full_range",       "pictures",       "working_folder", "inf",          "groups",          "inf_tail",
    "palette_choice",   "tab_bytes",      "tab_modified",   "pixels_bytes", "pixels_modified", "palette_bytes",
    "palette_modified", "editor_palette", "tab_leading",    "tab_tail",     "pixels_word",     "tab_rnc",
    "pixels_rnc"};
const char* const kEntryFields[] = {"number", "file",  "mask",   "transparent", "offset",  "width",
                                    "height", "bytes", "status", "shares",      "tab_rest"};

// The place of `name` among `fields`, or -1.
template <size_t N>
int field_index(const char* const (&fields)[N], const std::string& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == fields[i])
            return int(i);
    return -1;
}

// A field of one object: which, and whether given already.
struct ObjectKeys {
    std::string name;   // the last key met
    bool read = false;  // it is among the fields read
    uint32_t seen = 0;  // the fields met so far, a bit each
};

std::string quoted(const json& value)
{
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kQuoted)
        text = text.substr(0, kQuoted - 3) + "...";
    return text;
}

// Collects the first problem; every later one is dropped.
struct Problems {
    std::string first;
    ManifestRead result = ManifestRead::Ok;
    void add(ManifestRead code, const std::string& field, const std::string& what)
    {
        if (result != ManifestRead::Ok)
            return;
        result = code;
        first = field.empty() ? what : field + ": " + what;
    }
    bool ok() const { return result == ManifestRead::Ok; }
};

// A whole number from `low` to `high`.
bool whole_number(const json& value, int64_t low, int64_t high, int64_t* out, std::string* why)
{
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > uint64_t(high)) {
            *why = quoted(value) + " is over " + std::to_string(high);
            return false;
        }
        *out = int64_t(u);
        return true;
    }
    double d = 0;
    if (value.is_number_integer()) {
        d = double(value.get<int64_t>());
    } else if (value.is_number_float()) {
        d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) {
            *why = quoted(value) + " is not a whole number";
            return false;
        }
    } else {
        *why = quoted(value) + " is not a number";
        return false;
    }
    if (d < double(low)) {
        *why = quoted(value) + (low == 0 ? " is negative" : " is below " + std::to_string(low));
        return false;
    }
    if (d > double(high)) {
        *why = quoted(value) + " is over " + std::to_string(high);
        return false;
    }
    *out = value.is_number_integer() ? value.get<int64_t>() : int64_t(d);
    return true;
}

struct Fields {
    const json& object;
    std::string prefix;  // "entries[3]." or ""
    Problems* problems;

    const json* find(const char* name, bool required) const
    {
        const auto it = object.find(name);
        if (it != object.end())
            return &*it;
        if (required)
            problems->add(ManifestRead::BadField, prefix + name, "missing");
        return nullptr;
    }
    void bad(const char* name, const std::string& why) const
    {
        problems->add(ManifestRead::BadField, prefix + name, why);
    }

    // A whole number, or `absent` when the field is missing or (with
    // `nullable`) null.
    int64_t number(const char* name, int64_t low, int64_t high, bool required, bool nullable, int64_t absent) const
    {
        const json* value = find(name, required);
        if (value == nullptr)
            return absent;
        if (value->is_null()) {
            if (!nullable)
                bad(name, "null, where a number is needed");
            return absent;
        }
        int64_t out = absent;
        std::string why;
        if (!whole_number(*value, low, high, &out, &why)) {
            bad(name, why);
            return absent;
        }
        return out;
    }

    // Text or null; empty for null or missing.
    std::string text(const char* name, bool required) const
    {
        const json* value = find(name, required);
        if (value == nullptr || value->is_null())
            return std::string();
        if (!value->is_string()) {
            bad(name, quoted(*value) + " is not text");
            return std::string();
        }
        return value->get<std::string>();
    }

    // Bytes as hex text of `size` bytes (or, with `up_to`, 1 to `size`),
    // or null; empty for null or missing.
    std::vector<unsigned char> bytes(const char* name, size_t size, bool up_to) const
    {
        std::vector<unsigned char> out;
        const std::string hex = text(name, false);
        if (hex.empty() || !problems->ok())
            return out;
        if (!bytes_from_hex(hex, &out) || (up_to ? out.size() > size : out.size() != size)) {
            bad(name, quoted(object.at(name)) + " is not " + (up_to ? "1 to " : "") + std::to_string(size) +
                          " bytes in hex digits");
            out.clear();
        }
        return out;
    }

    // A file name in the manifest's folder, or null.
    std::string file_name(const char* name) const
    {
        const json* value = find(name, false);
        if (value == nullptr || value->is_null())
            return std::string();
        const std::string file = text(name, false);
        if (!problems->ok())
            return std::string();
        const bool plain = !file.empty() && file != "." && file != ".." &&
                           file.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
        if (!plain) {
            bad(name, quoted(*value) + " is not the name of a file in the manifest's folder");
            return std::string();
        }
        return file;
    }
};

// The checks that need nothing but the entry; its kind's checks come after.
void take_entry(const json& object, Manifest* manifest, Problems* problems)
{
    const size_t k = manifest->entries.size();
    const Fields f{object, "entries[" + std::to_string(k) + "].", problems};
    ManifestEntry m;
    PAIR_ENTRY& e = m.entry;
    const int64_t number = f.number("number", 0, UINT32_MAX, true, false, 0);
    if (problems->ok() && uint64_t(number) != k)
        f.bad("number",
              std::to_string(number) + " where " + std::to_string(k) + " comes next: entries are in TAB order from 0");
    e.number = uint32_t(k);
    const std::string status = f.text("status", true);
    if (problems->ok()) {
        if (!entry::status_from_name(status, &e.status))
            f.bad("status", quoted(object.at("status")) + " is no status: ok, skipped, leak, truncated, empty or end");
    }
    e.offset = f.number("offset", INT32_MIN, UINT32_MAX, true, false, 0);
    e.width = int32_t(f.number("width", 0, 255, true, true, -1));
    e.height = int32_t(f.number("height", 0, 255, true, true, -1));
    e.bytes = uint32_t(f.number("bytes", 0, UINT32_MAX, false, true, 0));
    m.file = f.file_name("file");
    m.mask = f.file_name("mask");
    m.transparent = int(f.number("transparent", 0, 255, false, true, -1));
    m.shares = f.number("shares", 0, UINT32_MAX, false, true, -1);
    if (problems->ok() && m.shares >= int64_t(k))
        f.bad("shares", std::to_string(m.shares) + " is not an earlier entry");
    m.tab_rest = f.bytes("tab_rest", 10, false);
    if (problems->ok())
        manifest->entries.push_back(std::move(m));
}

// One value of "groups": the first picture of a group, 32-bit, at most
// kManifestMaxGroups of them.
void take_group(const json& value, const std::string& field, Manifest* manifest, Problems* problems)
{
    if (!problems->ok())
        return;
    if (manifest->head.groups.size() >= kManifestMaxGroups) {
        problems->add(ManifestRead::BadField, "groups",
                      "more than the " + std::to_string(kManifestMaxGroups) + " groups a manifest records");
        return;
    }
    int64_t start = 0;
    std::string why;
    if (!whole_number(value, 0, UINT32_MAX, &start, &why)) {
        problems->add(ManifestRead::BadField, field, why);
        return;
    }
    manifest->head.groups.push_back(uint32_t(start));
}

// One value of "inf_tail": a byte the INF file holds after its last whole
// value, at most 3 of them.
void take_tail_byte(const json& value, const std::string& field, Manifest* manifest, Problems* problems)
{
    if (!problems->ok())
        return;
    if (manifest->head.inf_tail.size() >= 3) {
        problems->add(ManifestRead::BadField, "inf_tail", "more than the 3 bytes past an INF file's last value");
        return;
    }
    int64_t byte = 0;
    std::string why;
    if (!whole_number(value, 0, 255, &byte, &why)) {
        problems->add(ManifestRead::BadField, field, why);
        return;
    }
    manifest->head.inf_tail.push_back(static_cast<unsigned char>(byte));
}

// The head's fields, once the whole text is read.
void take_head(const json& top, Manifest* manifest, Problems* problems)
{
    if (!top.is_object()) {
        problems->add(ManifestRead::BadField, "", "not a JSON object, as a manifest is");
        return;
    }
    const Fields f{top, "", problems};
    const int64_t format = f.number("format", 0, INT32_MAX, true, false, 0);
    if (problems->ok() && format != kManifestFormat)
        f.bad("format", std::to_string(format) + " is a version this pixdump does not read; it reads " +
                            std::to_string(kManifestFormat));
    const std::string kind = f.text("kind", true);
    if (problems->ok()) {
        manifest->head.kind = pair_kind_from_name(kind);
        if (manifest->head.kind == PairKind::Unknown)
            f.bad("kind", quoted(top.at("kind")) + " is no kind: " + pair_kind_names());
    }
    const json* entries = f.find("entries", true);
    if (entries != nullptr && !entries->is_array())
        f.bad("entries", quoted(*entries) + " is not a list");
    manifest->head.tab = f.text("tab", false);
    manifest->head.pixels = f.text("pixels", false);
    manifest->head.tab_rnc = int(f.number("tab_rnc", 1, 2, false, true, 0));
    manifest->head.pixels_rnc = int(f.number("pixels_rnc", 1, 2, false, true, 0));
    manifest->head.palette = f.text("palette", false);
    const json* full_range = f.find("full_range", false);
    if (full_range != nullptr && !full_range->is_null()) {
        if (full_range->is_boolean())
            manifest->head.full_range = full_range->get<bool>();
        else
            f.bad("full_range", quoted(*full_range) + " is neither true nor false");
    }
    manifest->head.pictures = f.text("pictures", false);
    manifest->head.working_folder = f.text("working_folder", false);
    manifest->head.inf = f.text("inf", false);
    const json* groups = f.find("groups", false);
    if (groups != nullptr && !groups->is_null() && !groups->is_array())
        f.bad("groups", quoted(*groups) + " is not a list");
    manifest->head.has_groups = groups != nullptr && groups->is_array();
    const json* tail = f.find("inf_tail", false);
    if (tail != nullptr && !tail->is_null() && !tail->is_array())
        f.bad("inf_tail", quoted(*tail) + " is not a list");
    PictureFormat pictures;
    if (problems->ok() && !manifest->head.pictures.empty() && !picture_format_named(manifest->head.pictures, &pictures))
        f.bad("pictures", quoted(top.at("pictures")) + " is neither png nor bmp");
    manifest->head.palette_choice = f.text("palette_choice", false);
    manifest->head.editor_palette = f.text("editor_palette", false);
    const auto stamp = [&f](const char* bytes, const char* modified, InputStamp* input) {
        input->bytes = f.number(bytes, 0, INT64_MAX, false, true, -1);
        input->modified = f.text(modified, false);
    };
    stamp("tab_bytes", "tab_modified", &manifest->head.tab_stamp);
    stamp("pixels_bytes", "pixels_modified", &manifest->head.pixels_stamp);
    stamp("palette_bytes", "palette_modified", &manifest->head.palette_stamp);
    manifest->head.tab_leading = f.bytes("tab_leading", 6, false);
    // 4bpp: all the TAB holds past the entry its walk ends on.
    manifest->head.tab_tail = f.bytes("tab_tail", kMaxTabTail, true);
    manifest->head.pixels_word = int32_t(f.number("pixels_word", 0, 65535, false, true, -1));
}

// The 8bpp driver's statuses (skipped, leak) or the walk's (the rest).
bool allowed_for_kind(entry::Status status, const PairKindRecord& kind)
{
    switch (status) {
    case entry::Status::Ok:
    case entry::Status::Truncated:
        return true;
    case entry::Status::Skipped:
    case entry::Status::Leak:
        return !kind.walk_statuses;
    default:
        return kind.walk_statuses;
    }
}

// What the entries promise for their kind and about each other.
void check_entries(const Manifest& manifest, Problems* problems)
{
    const PairKindRecord& kind = pair_kind(manifest.head.kind);
    for (size_t k = 0; k < manifest.entries.size() && problems->ok(); ++k) {
        const ManifestEntry& m = manifest.entries[k];
        const PAIR_ENTRY& e = m.entry;
        const std::string field = "entries[" + std::to_string(k) + "].";
        const auto bad = [&](const char* name, const std::string& why) {
            problems->add(ManifestRead::BadField, field + name, why);
        };
        const std::string status = std::string("\"") + entry::status_name(e.status) + "\"";
        if (!allowed_for_kind(e.status, kind)) {
            bad("status", status + " is not a status of " + kind.name + " pairs");
        } else if (e.status == entry::Status::End && k + 1 != manifest.entries.size()) {
            bad("status", status + " before the last entry: the walk ends on it");
        } else if (kind.walk_statuses ? e.offset > INT32_MAX : e.offset < 0) {
            bad("offset",
                std::to_string(e.offset) +
                    (e.offset < 0 ? " is negative, and " + std::string(kind.name) + " offsets are unsigned"
                                  : " is over 2147483647, and " + std::string(kind.name) + " offsets are signed"));
        } else if (e.status != entry::Status::End && (e.width < 0 || e.height < 0)) {
            bad(e.width < 0 ? "width" : "height", "null, where the TAB holds a number");
        } else if ((e.status == entry::Status::Ok || entry::damaged(e.status)) && (e.width == 0 || e.height == 0)) {
            bad(e.width == 0 ? "width" : "height", "0 in an entry of status " + status + ", which holds a picture");
        } else if (e.status == entry::Status::Empty && e.width != 0 && e.height != 0) {
            bad("status", status + " with a width and a height that are not 0");
        } else if (m.shares >= 0 && manifest.entries[size_t(m.shares)].entry.offset != e.offset) {
            bad("shares", "entry " + std::to_string(m.shares) + " has the offset " +
                              std::to_string(manifest.entries[size_t(m.shares)].entry.offset) + ", not " +
                              std::to_string(e.offset));
        }
    }
}

std::string syntax_error_text(const json::exception& error)
{
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    std::string text = error.what();
    const size_t cut = text.find("] ");
    if (text.rfind("[json.exception.", 0) == 0 && cut != std::string::npos)
        text = text.substr(cut + 2);
    // It may quote the bytes it stopped at, which need not be text.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return "not JSON: " + text;
}

// Follows the parser through a manifest, event by event: which object it is
// in and which of its fields, the fields of the head and of each entry met
// so far. Each entry is taken as a record when its object closes and its
// JSON dropped, and every value that is not read is passed over unbuilt.
class ManifestWalker {
public:
    ManifestWalker(Manifest* manifest, Problems* problems, size_t max_entries)
        : manifest_(manifest), problems_(problems), max_entries_(max_entries)
    {
    }

    // The parser's callback: false drops what was just parsed, or skips the
    // object or list just opened.
    bool event(int depth, json::parse_event_t event, json& parsed)
    {
        if (depth > kMaxDepth) {
            problems_->add(ManifestRead::BadField, "", "nested deeper than a manifest is");
            return false;
        }
        switch (event) {
        case json::parse_event_t::key:
            return key(depth, parsed);
        case json::parse_event_t::object_start:
            return opened(depth, false);
        case json::parse_event_t::array_start:
            return opened(depth, true);
        case json::parse_event_t::array_end:
            if (depth == 1) {
                in_entries_ = false;
                head_list_ = HeadList::None;
            }
            return true;
        case json::parse_event_t::object_end:
            return closed_object(depth, parsed);
        case json::parse_event_t::value:
            return value(depth, parsed);
        default:
            return true;
        }
    }

    // The field last met, for a number too large for the parser (1e400).
    const std::string& field() const { return field_; }

private:
    bool in_head(int depth) const { return depth == 1; }
    bool in_entry(int depth) const { return depth == 3 && in_entries_; }
    std::string entry_field() const { return "entries[" + std::to_string(manifest_->entries.size()) + "]"; }
    std::string list_field() const
    {
        return head_list_ == HeadList::Groups ? "groups[" + std::to_string(manifest_->head.groups.size()) + "]"
                                              : "inf_tail[" + std::to_string(manifest_->head.inf_tail.size()) + "]";
    }

    // A field's name: read or passed over, refused when given twice.
    bool key(int depth, const json& parsed)
    {
        const bool head = in_head(depth);
        if (!head && !in_entry(depth))
            return true;
        ObjectKeys& keys = head ? head_keys_ : entry_keys_;
        keys.name = parsed.get<std::string>();
        const int place = head ? field_index(kHeadFields, keys.name) : field_index(kEntryFields, keys.name);
        keys.read = place >= 0;
        field_ = (head ? "" : entry_field() + ".") + keys.name;
        if (!keys.read)
            return false;
        if ((keys.seen >> place & 1u) != 0)
            problems_->add(ManifestRead::BadField, field_, "given twice");
        keys.seen |= 1u << place;
        return true;
    }

    // An object or a list begins: the manifest, its entries, an entry, or a
    // value where a single one is read.
    bool opened(int depth, bool list)
    {
        const std::string what = list ? "a list" : "an object";
        if (depth == 0) {
            if (list)
                problems_->add(ManifestRead::BadField, "", "not a JSON object, as a manifest is");
            return !list;
        }
        // The INF file's groups and the bytes past its last value: lists of
        // numbers, each taken as it comes.
        if (in_head(depth) && head_keys_.read && (head_keys_.name == "groups" || head_keys_.name == "inf_tail")) {
            head_list_ = !list ? HeadList::None : head_keys_.name == "groups" ? HeadList::Groups : HeadList::InfTail;
            if (!list)
                problems_->add(ManifestRead::BadField, head_keys_.name, "an object, not a list");
            return list;
        }
        if (depth == 2 && head_list_ != HeadList::None) {
            problems_->add(ManifestRead::BadField, list_field(), what + ", not a number");
            return false;
        }
        if (in_head(depth) && head_keys_.read) {
            if (head_keys_.name == "entries") {
                in_entries_ = list;
                if (!list)
                    problems_->add(ManifestRead::BadField, "entries", "an object, not a list");
            } else {
                problems_->add(ManifestRead::BadField, head_keys_.name, what + ", not a single value");
            }
            return in_entries_;
        }
        if (depth == 2 && in_entries_) {
            if (list)
                problems_->add(ManifestRead::BadField, entry_field(), "a list, not an entry");
            entry_keys_ = ObjectKeys();
            return !list;
        }
        if (in_entry(depth) && entry_keys_.read)
            problems_->add(ManifestRead::BadField, entry_field() + "." + entry_keys_.name,
                           what + ", not a single value");
        return false;
    }

    bool closed_object(int depth, const json& parsed)
    {
        if (depth == 2 && in_entries_) {
            if (problems_->ok() && manifest_->entries.size() >= max_entries_)
                problems_->add(ManifestRead::BadField, entry_field(),
                               "a TAB of more than " + std::to_string(max_entries_) + " entries is not packed");
            if (problems_->ok())
                take_entry(parsed, manifest_, problems_);
            return false;  // kept as a record; its JSON is dropped
        }
        return true;
    }

    bool value(int depth, const json& parsed)
    {
        if (depth == 2 && head_list_ != HeadList::None) {
            if (head_list_ == HeadList::Groups)
                take_group(parsed, list_field(), manifest_, problems_);
            else
                take_tail_byte(parsed, list_field(), manifest_, problems_);
            return false;  // kept as a number; its JSON is dropped
        }
        if (depth == 2 && in_entries_) {
            problems_->add(ManifestRead::BadField, entry_field(), quoted(parsed) + " is not an entry");
            return false;
        }
        return true;
    }

    Manifest* manifest_;
    Problems* problems_;
    size_t max_entries_;
    ObjectKeys head_keys_, entry_keys_;
    bool in_entries_ = false;  // inside the list of entries
    enum class HeadList { None, Groups, InfTail };
    HeadList head_list_ = HeadList::None;  // the head's list of numbers being read
    std::string field_;
};

}  // namespace

ManifestRead parse_manifest(const unsigned char* data, size_t size, Manifest* manifest, std::string* problem,
                            size_t max_entries)
{
    *manifest = Manifest{};
    problem->clear();
    Problems problems;
    ManifestWalker walker(manifest, &problems, max_entries);
    try {
        const json::parser_callback_t take = [&walker](int depth, json::parse_event_t event, json& parsed) {
            return walker.event(depth, event, parsed);
        };
        static const unsigned char kNothing[1] = {0};
        const unsigned char* begin = data != nullptr ? data : kNothing;
        const json top = json::parse(begin, begin + (data != nullptr ? size : 0), take);
        if (problems.ok())
            take_head(top, manifest, &problems);
        if (problems.ok())
            check_entries(*manifest, &problems);
    } catch (const json::out_of_range& error) {
        problems = Problems();
        if (error.id == 406)
            problems.add(ManifestRead::BadField, walker.field(), "a number too large to read");
        else
            problems.add(ManifestRead::NotJson, "", syntax_error_text(error));
    } catch (const json::exception& error) {
        problems = Problems();
        problems.add(ManifestRead::NotJson, "", syntax_error_text(error));
    } catch (const std::bad_alloc&) {
        problems = Problems();
        problems.add(ManifestRead::NoMemory, "", modern::kOutOfMemory);
    } catch (const std::length_error&) {
        problems = Problems();
        problems.add(ManifestRead::NoMemory, "", modern::kOutOfMemory);
    }
    if (!problems.ok()) {
        *manifest = Manifest{};
        *problem = problems.first;
    }
    return problems.result;
}

}  // namespace pixdump
