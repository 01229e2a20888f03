/*
 * Builds the names and paths of output files, makes the folder they go in and tells whether a path
 * is free. The two folder listings fill sets that answer many lookups without asking the disk
 * again, while name_is_free asks the file system about one path, after output_name has resolved
 * it. make_output_folder and name_is_free report their own failures; the listings and
 * run_file_path only return theirs.
 */
#include "tools/pixdump/shared/output_names.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/output_file.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

// Folds A to Z alone, and only on Windows; elsewhere the name comes back unchanged, so Pic.png and
// pic.png stay two names. name_taken folds the name it looks up, so the set must hold folded names
// too.
std::string folded(const std::string& name)
{
#ifdef _WIN32
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
#else
    return name;
#endif
}

}  // namespace

int name_digits(uint32_t count)
{
    int digits = 1;
    // The largest number is count - 1, so 10000 entries still fit 4 digits (9999) and 10001 need
    // 5. A count of 0 is kept from wrapping round.
    for (uint32_t largest = count > 0 ? count - 1 : 0; largest >= 10; largest /= 10)
        ++digits;
    return digits < 4 ? 4 : digits;
}

std::string picture_name(uint32_t number, int digits, const char* suffix)
{
    // Made for every entry, twice (the conflict check, then the write):
    // plain appends, not a formatted print.
    const std::string decimal = std::to_string(number);
    std::string name = "pic";
    // A number wider than `digits` is written whole, and the test keeps the subtraction from
    // wrapping: 42 in 4 digits gives pic0042.
    if (digits > int(decimal.size()))
        name.append(size_t(digits) - decimal.size(), '0');
    name += decimal;
    name += suffix;
    return name;
}

std::string output_path(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir == ".")
        return name;
    const char last = dir.back();
    if (last == '/' || last == '\\')
        return dir + name;
    return dir + "/" + name;
}

std::string where(const std::string& dir)
{
    return dir.empty() ? "." : dir;
}

int make_output_folder(const std::string& dir)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(dir);
    if (std::filesystem::is_directory(path, error))
        return 0;
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error))
        return 0;
    modern::report(kProgram, dir, "cannot make the folder",
                   error ? error.message() : std::string("a file of that name is in the way"));
    return 1;
}

bool list_names_ending(const std::string& dir, const std::string& suffix, std::set<std::string>* names)
{
    names->clear();
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(dir.empty() ? "." : dir), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = folded(it->path().filename().string());
        // The size test comes first, as the start position would wrap for a name shorter than the
        // suffix. The name is folded but the suffix is not, so on Windows it must be given in
        // lower case.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names->insert(name);
    }
    // An error part-way through drops the names already found, so a partial list is not taken for
    // a whole one.
    if (error)
        names->clear();
    return !error;
}

bool list_names_in_capitals(const std::string& dir, std::set<std::string>* names)
{
    names->clear();
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(dir.empty() ? "." : dir), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        bool capitals = false;
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
                capitals = true;
            }
        }
        // Only names the loop changed go in, on every system: PIC0000.PNG is kept as pic0000.png,
        // while a file already named pic0000.png is left out, as output_path gives its name as it
        // is.
        if (capitals)
            names->insert(name);
    }
    if (error)
        names->clear();
    return !error;
}

int run_file_path(const std::string& dir, const std::string& name, const std::set<std::string>* capitals,
                  std::string* path)
{
    *path = output_path(dir, name);
    if (capitals == nullptr || capitals->count(name) == 0)
        return OUTPUT_OK;
    std::string found;
    const int named = output_name(*path, &found);
    if (named == OUTPUT_OK)
        *path = found;
    return named;
}

bool name_is_free(const std::string& given, bool device_allowed)
{
    namespace fs = std::filesystem;
    // Asked of the name the writer takes: the game's SPRITES.TAB for SPRITES.tab.
    std::string path;
    if (output_name(given, &path) != OUTPUT_OK) {
        modern::report_output(kProgram, given, OUTPUT_AMBIGUOUS, 0);
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(path), error);
    // symlink_status does not follow links, so a dangling link counts as taken. The type is tested
    // before `error`, because a missing file may set `error` as well.
    if (status.type() == fs::file_type::not_found)
        return true;
    if (device_allowed && (status.type() == fs::file_type::character || status.type() == fs::file_type::block ||
                           status.type() == fs::file_type::fifo))
        return true;
    if (error)
        modern::report(kProgram, path, "cannot be checked", error.message());
    else
        modern::report(kProgram, path, "already exists", "use --force to replace it");
    return false;
}

bool names_are_free(const std::vector<std::string>& paths, bool force, bool device_allowed)
{
    if (force)
        return true;
    for (const std::string& path : paths)
        if (!name_is_free(path, device_allowed))
            return false;
    return true;
}

bool name_taken(const std::set<std::string>& names, const std::string& name)
{
    return names.count(folded(name)) != 0;
}

}  // namespace pixdump
