#include "common/name_lookup.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int find_in_folder(const std::string& wanted, std::string* found)
{
    const fs::path path(wanted);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status))
        return FILE_LOOKUP_EXACT;
    // Only a name that is not there is looked up; one that cannot be told
    // (a folder on the way that cannot be searched) is opened as written.
    if (status.type() != fs::file_type::not_found)
        return FILE_LOOKUP_NONE;
    const std::string name = path.filename().string();
    if (name.empty())
        return FILE_LOOKUP_NONE;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::directory_iterator entries(folder, ec);
    if (ec)
        return FILE_LOOKUP_NONE;
    int matches = 0;
    std::string match;
    while (!ec && entries != fs::directory_iterator()) {
        const std::string entry = entries->path().filename().string();
        // The name as written, when it is there at all, is a link that leads nowhere.
        if (entry != name && names_equal_ignoring_case(entry, name)) {
            ++matches;
            match = entry;
        }
        entries.increment(ec);
    }
    if (ec || matches == 0)
        return FILE_LOOKUP_NONE;
    if (matches > 1)
        return FILE_LOOKUP_AMBIGUOUS;
    // The folder part stays as the caller wrote it.
    if (wanted.size() >= name.size() && wanted.compare(wanted.size() - name.size(), name.size(), name) == 0)
        *found = wanted.substr(0, wanted.size() - name.size()) + match;
    else
        *found = (folder / match).string();
    return FILE_LOOKUP_OTHER_CASE;
}

}  // namespace

bool names_equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

bool ends_with_ignoring_case(const std::string& name, const std::string& suffix)
{
    return name.size() >= suffix.size() && names_equal_ignoring_case(name.substr(name.size() - suffix.size()), suffix);
}

int find_input_file(const std::string& wanted, std::string* found)
{
    try {
        *found = wanted;
        return find_in_folder(wanted, found);
    } catch (const std::exception&) {
        // Out of memory, or a name the system cannot convert: open it as written.
        return FILE_LOOKUP_NONE;
    }
}
