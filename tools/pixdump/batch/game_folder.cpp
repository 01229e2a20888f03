#include "tools/pixdump/batch/game_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "common/name_lookup.h"
#include "common/rnc.h"
#include "rnc/codec.h"
#include "common/stdio_file.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_files.h"

namespace batch {

namespace fs = std::filesystem;

namespace {

// A TAB larger than this is no pair's: 16 million JTY entries.
constexpr uint64_t kLargestTab = 256u << 20;
// The largest RNC-packed file looked at: what desquish packs at most.
constexpr uint64_t kLargestPacked = 1u << 30;
// The RNC header: signature, method, unpacked and packed lengths, CRCs.
constexpr size_t kRncHeader = 18;

// Folds ASCII letters only, whatever the locale; other bytes stay as they are, so names that
// differ in the case of an accented letter remain different names.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// A file's bytes as the pair readers see them: unpacked when RNC-packed.
struct FileLook {
    uint64_t length = 0;  // unpacked
    bool packed = false;
    bool packed_twice = false;         // packed, and what it unpacks to starts with an RNC header again
    std::vector<unsigned char> bytes;  // the whole file when read, else its first bytes
    std::string problem;               // empty: looked at
    bool too_large = false;            // a TAB larger than any pair's: not read
};

// An error of 0 means that the failing call left no errno; EIO then stands in, so that a failure
// is not described as success.
std::string system_text(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// The whole file, measured first and read no further than `limit` nor past
// its measured size; "" or what stops it.
std::string read_within(const std::string& path, uint64_t limit, std::vector<unsigned char>* bytes)
{
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), size_t(limit), bytes, &length, &error);
    if (r == 4)
        return "more than " + std::to_string(limit) + " bytes, larger than any pair's file";
    if (r == 5)
        return "cannot read: " + modern::unsteady_size(length);
    return r == 0 ? std::string() : "cannot read: " + system_text(error);
}

// The first `size` bytes of the file (fewer when it is shorter).
bool read_head(const std::string& path, size_t size, std::vector<unsigned char>* bytes, std::string* problem)
{
    // Cleared so that a failed open which sets no errno is not explained by an older error.
    errno = 0;
    StdioFile file = open_input_file(path.c_str());
    if (!file) {
        *problem = "cannot read: " + system_text(errno);
        return false;
    }
    // Makes room for the full request, then cuts back to what was read: a file of 5 bytes leaves
    // 5, and the callers go by bytes.size().
    bytes->resize(size);
    bytes->resize(fread(bytes->data(), 1, size, file.get()));
    return true;
}

// Looks at `path`: its length and, with `whole`, all its bytes (unpacked);
// else its first two bytes (unpacked when packed and `first_word`).
FileLook look_at(const std::string& path, uint64_t size, bool whole, bool first_word)
{
    FileLook look;
    look.length = size;
    if (!read_head(path, kRncHeader, &look.bytes, &look.problem))
        return look;
    look.packed = look.bytes.size() >= 4 && rnc_compressed_buf(look.bytes.data()) != 0;
    if (!look.packed) {
        if (whole && size > kLargestTab) {
            look.too_large = true;
        } else if (whole) {
            look.problem = read_within(path, kLargestTab, &look.bytes);
        }
        return look;
    }
    if (size > kLargestPacked) {
        look.problem = "RNC-compressed, " + std::to_string(size) + " bytes: more than a packed file holds (1 GiB)";
        return look;
    }
    // The header is read with the whole file, which it must fit.
    std::vector<unsigned char> packed;
    look.problem = read_within(path, kLargestPacked, &packed);
    if (!look.problem.empty())
        return look;
    RncHeader header;
    int result = rnc_read_header(packed.data(), packed.size(), &header);
    if (result != RNC_OK) {
        look.problem = std::string("RNC-compressed, cannot unpack: ") + rnc_result_text(result);
        return look;
    }
    look.length = header.unpacked_length;
    if (!whole && !first_word)
        return look;
    if (whole && look.length > kLargestTab) {
        look.too_large = true;
        return look;
    }
    look.bytes.clear();
    // The first word alone decides a DAT file's kind (and the first four
    // whether it was packed twice): the rest is unpacked, and its faults
    // found, by the worker that extracts the pair.
    result = whole ? rnc_unpack(packed.data(), packed.size(), &look.bytes)
                   : rnc_unpack_head(packed.data(), packed.size(), 4, &look.bytes);
    if (result != RNC_OK)
        look.problem = std::string("RNC-compressed, cannot unpack: ") + rnc_result_text(result);
    look.packed_twice = result == RNC_OK && look.bytes.size() >= 4 && rnc_compressed_buf(look.bytes.data()) != 0;
    return look;
}

// The TAB's entries as a kind reads them.
struct TabFit {
    uint32_t entries = 0;
    bool whole = false;   // a whole number of entries
    bool inside = false;  // an entry lies inside the pixel file
};

// The TAB's entries as `kind` reads them, beside a pixel file of
// `pixel_length` bytes.
TabFit fit_tab(const std::vector<unsigned char>& tab, const pixdump::PairKindRecord& kind, uint64_t pixel_length)
{
    const size_t lead = size_t(kind.tab_leading_entries) * kind.tab_entry_size;
    TabFit fit;
    if (tab.size() < lead)
        return fit;
    fit.entries = uint32_t(std::min<size_t>((tab.size() - lead) / kind.tab_entry_size, UINT32_MAX));
    fit.whole = (tab.size() - lead) % kind.tab_entry_size == 0;
    pixdump::TabEntry entry;
    for (uint32_t k = 0; k < fit.entries && !fit.inside; ++k)
        fit.inside = kind.tab_entry(tab.data(), tab.size(), k, &entry) && entry.offset >= 0 &&
                     uint64_t(entry.offset) < pixel_length && entry.width != 0 && entry.height != 0;
    return fit;
}

// Leaves out whether the length is a whole number of entries: look_at_pair asks for that only when
// it must choose between a DAT and a JTY.
bool fits(const TabFit& fit)
{
    return fit.entries > 0 && fit.inside;
}

// by_lower holds whatever is not a folder, devices included, while sizes holds only regular files
// that could be measured. A name missing from sizes is therefore not opened.
struct FolderNames {
    std::map<std::string, std::vector<std::string>> by_lower;  // lower-case name: names on disk
    std::map<std::string, uint64_t> sizes;                     // name on disk: bytes (regular files)
};

// The one name on disk of `lower_name`; empty when none; *several when more.
std::string one_name(const FolderNames& names, const std::string& lower_name, bool* several)
{
    *several = false;
    const auto it = names.by_lower.find(lower_name);
    if (it == names.by_lower.end())
        return "";
    *several = it->second.size() > 1;
    // The first in sorted order; callers must look at *several before they rely on it.
    return it->second.front();
}

void look_at_pair(const GameFolder& game, const FolderNames& names, const std::string& tab_name, FoundPair* pair)
{
    const std::string base = lower(pair->base);
    // The pixel files the kinds name beside the TAB, each extension once,
    // in the table's order.
    struct Candidate {
        std::string name;                     // as on disk; empty when there is none
        const char* extension;                // the kinds' extension it was found by
        const pixdump::PairKindRecord* kind;  // the kind its name and first bytes tell, once looked at
        FileLook look;
        TabFit fit;
    };
    std::vector<Candidate> named;
    for (const pixdump::PairKindRecord& record : pixdump::pair_kinds()) {
        if (std::any_of(named.begin(), named.end(),
                        [&](const Candidate& c) { return std::strcmp(c.extension, record.pixel_extension) == 0; }))
            continue;
        bool several = false;
        named.push_back(
            {one_name(names, base + record.pixel_extension, &several), record.pixel_extension, nullptr, {}, {}});
        if (several) {
            pair->reason =
                "two or more " + std::string(record.pixel_file) + " files have its name in other letter cases";
            return;
        }
    }
    std::vector<Candidate> candidates;
    for (const Candidate& c : named)
        if (!c.name.empty() && names.sizes.count(c.name) != 0)
            candidates.push_back(c);
    if (candidates.empty()) {
        // A device or a pipe of that name is never opened.
        const auto other = std::find_if(named.begin(), named.end(), [](const Candidate& c) { return !c.name.empty(); });
        pair->reason = other == named.end() ? "no " + pixdump::pixel_file_names() + " file beside it"
                                            : other->name + " beside it is not a regular file";
        return;
    }
    const auto tab_size = names.sizes.find(tab_name);
    if (tab_size == names.sizes.end()) {
        pair->state = PairState::Unreadable;
        pair->reason = tab_name + ": cannot be measured";
        return;
    }
    const FileLook tab = look_at(pair->tab, tab_size->second, true, false);
    if (!tab.problem.empty()) {
        pair->state = PairState::Unreadable;
        pair->reason = fs::path(pair->tab).filename().string() + ": " + tab.problem;
        return;
    }
    if (tab.too_large) {
        pair->reason = "a TAB of " + std::to_string(tab.length) + " bytes, more than any pair's";
        return;
    }
    for (Candidate& c : candidates) {
        const std::string path = game_path(game, pair->folder, c.name);
        // Where the extension does not name the kind, the first word does.
        c.look = look_at(path, names.sizes.at(c.name), false, pixdump::kind_needs_bytes(c.name));
        if (!c.look.problem.empty()) {
            pair->state = PairState::Unreadable;
            pair->pixels = path;
            pair->reason = c.name + ": " + c.look.problem;
            return;
        }
        const std::vector<unsigned char>& head = c.look.bytes;
        c.kind = &pixdump::pair_kind(pixdump::kind_of_pixel_file(c.name, head.data(), head.size()));
        c.fit = fit_tab(tab.bytes, *c.kind, c.look.length);
    }
    const Candidate* chosen = &candidates.front();
    if (candidates.size() > 1) {
        std::vector<const Candidate*> fitting;
        std::string files;
        for (size_t k = 0; k < candidates.size(); ++k) {
            if (fits(candidates[k].fit) && candidates[k].fit.whole)
                fitting.push_back(&candidates[k]);
            files += (k == 0 ? "" : k + 1 == candidates.size() ? " and " : ", ") + candidates[k].name;
        }
        if (fitting.size() != 1) {
            pair->reason = (candidates.size() == 2 ? "both " : "all of ") + files + " beside it, and the TAB fits " +
                           (fitting.empty()          ? "neither"
                            : candidates.size() == 2 ? "both"
                                                     : "several") +
                           "; extract it alone with --kind";
            return;
        }
        chosen = fitting.front();
    }
    pair->pixels = game_path(game, pair->folder, chosen->name);
    pair->packed = tab.packed || chosen->look.packed;
    if (tab.packed_twice)
        pair->packed_twice.push_back(pair->tab);
    if (chosen->look.packed_twice)
        pair->packed_twice.push_back(pair->pixels);
    pair->held = tab.length + chosen->look.length + (tab.packed ? tab_size->second : 0) +
                 (chosen->look.packed ? names.sizes.at(chosen->name) : 0);
    if (chosen->fit.entries == 0) {
        pair->reason = "its TAB holds no whole entry";
        return;
    }
    // A TAB none of whose entries a picture can be read from is text or
    // data of another kind, whether its length happens to fit or not.
    if (!chosen->fit.inside) {
        pair->reason = chosen->fit.whole
                           ? "none of its TAB's entries lies inside " + chosen->name
                           : "its TAB is not a whole number of entries and none lies inside " + chosen->name;
        return;
    }
    pair->state = PairState::Pair;
    pair->entries = chosen->fit.entries;
    pair->kind = chosen->kind->kind;
}

// The files of one folder; false when it cannot be listed.
bool list_folder(const fs::path& folder, FolderNames* names, std::vector<std::string>* non_regular)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        // Kept apart from the listing's own error, so that one entry that cannot be examined does
        // not end the listing.
        std::error_code kind_error;
        // Follows links, so a link to a folder is left out here as well.
        const bool folder_entry = it->is_directory(kind_error);
        if (folder_entry)
            continue;
        std::string name;
        try {
            name = it->path().filename().string();
        } catch (const std::exception&) {
            continue;  // a name the system's code page cannot hold
        }
        names->by_lower[lower(name)].push_back(name);
        if (it->is_regular_file(kind_error)) {
            // When measuring fails the name stays in by_lower without a size, and look_at_pair
            // reports such a TAB as one that cannot be measured.
            const uintmax_t size = it->file_size(kind_error);
            if (!kind_error)
                names->sizes[name] = uint64_t(size);
        } else if (ends_with_ignoring_case(name, ".tab")) {
            // Remembered so that look_at_folder can list a device or pipe named like a TAB with a
            // reason, without opening it.
            non_regular->push_back(name);
        }
    }
    // Directory order varies between systems; sorting makes one_name's pick and the order of the
    // results repeatable.
    for (auto& [key, on_disk] : names->by_lower)
        std::sort(on_disk.begin(), on_disk.end());
    return true;
}

// Adds one folder's palettes and TABs to the game. `folder` is its path below the root, empty for
// the root itself, and `path` is the one to open. A folder that cannot be listed goes to `skipped`
// and the walk goes on.
void look_at_folder(GameFolder* game, const std::string& folder, const fs::path& path,
                    std::vector<std::string>* skipped)
{
    FolderNames names;
    std::vector<std::string> non_regular;
    if (!list_folder(path, &names, &non_regular)) {
        skipped->push_back(path.string());
        return;
    }
    for (const auto& [lower_name, on_disk] : names.by_lower) {
        if (ends_with_ignoring_case(lower_name, ".pal")) {
            for (const std::string& name : on_disk)
                if (names.sizes.count(name) != 0)
                    game->palettes[folder].push_back(name);
        }
        if (!ends_with_ignoring_case(lower_name, ".tab"))
            continue;
        for (const std::string& name : on_disk) {
            FoundPair pair;
            pair.folder = folder;
            // The name is known to end in ".tab" in some letter case, so four characters come off:
            // "SPR8.TAB" gives "SPR8".
            pair.base = name.substr(0, name.size() - 4);
            pair.tab = game_path(*game, folder, name);
            // The order matters: names that must not be opened, or that could not have an output
            // folder of their own, are settled before look_at_pair reads anything.
            if (std::find(non_regular.begin(), non_regular.end(), name) != non_regular.end())
                pair.reason = "not a regular file";
            else if (pair.base.empty())
                pair.reason = "a TAB of no base name, whose folder would be its folder's own";
            else if (on_disk.size() > 1)
                pair.reason = "two or more files have its name in other letter cases";
            else
                look_at_pair(*game, names, name, &pair);
            game->pairs.push_back(std::move(pair));
        }
    }
}

}  // namespace

// The pair's path below the root without its extension, such as "DATA/SPR8". TABs that differ only
// in the case of ".tab" share one key.
std::string pair_key(const FoundPair& pair)
{
    return pair.folder.empty() ? pair.base : pair.folder + "/" + pair.base;
}

// Adds a separator after the root only where it has none. An empty name gives the folder's path
// with a slash at its end, which run_game_extract counts on when it cuts off the last character.
std::string game_path(const GameFolder& game, const std::string& folder, const std::string& name)
{
    std::string path = game.root;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    if (!folder.empty())
        path += folder + "/";
    return path + name;
}

// An empty path, a missing one and one that cannot be examined all count as no folder, so the
// callers go on to treat the argument as a pair.
bool is_folder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
}

FindResult find_game_pairs(const std::string& root, GameFolder* game, std::string* problem,
                           std::vector<std::string>* skipped)
{
    game->root = root;
    std::error_code error;
    const fs::path top(root);
    // An existing file sets no error here, so ENOTDIR supplies the reason. The root itself may be
    // a link to a folder, unlike the folders below it.
    if (!fs::is_directory(top, error)) {
        *problem = system_text(error ? error.value() : ENOTDIR);
        return FindResult::NotAFolder;
    }
    // Folders in sorted order, each looked at once: a link to a folder is
    // not followed, so no loop can form.
    std::vector<std::pair<std::string, fs::path>> folders{{"", top}};
    // The list grows while it is walked, so the loop goes by index and asks for the size each
    // time.
    for (size_t i = 0; i < folders.size(); ++i) {
        // Copied, not referenced: the insert at the end of the loop may move the vector's elements
        // while these are still in use.
        const auto [folder, path] = folders[i];
        look_at_folder(game, folder, path, skipped);
        std::vector<std::pair<std::string, fs::path>> below;
        fs::directory_iterator it(path, error);
        // A folder that cannot be opened sets the error and adds nothing here.
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code kind_error;
            if (!it->is_directory(kind_error) || it->is_symlink(kind_error))
                continue;
            try {
                const std::string name = it->path().filename().string();
                below.emplace_back(folder.empty() ? name : folder + "/" + name, it->path());
            } catch (const std::exception&) {
            }
        }
        std::sort(below.begin(), below.end());
        folders.insert(folders.end(), below.begin(), below.end());
    }
    // The walk takes all folders of one level before the next, which is not key order.
    // holds_other_pairs does a binary search over this list by pair_key and needs it sorted that
    // way.
    std::sort(game->pairs.begin(), game->pairs.end(),
              [](const FoundPair& a, const FoundPair& b) { return pair_key(a) < pair_key(b); });
    return FindResult::Ok;
}

}  // namespace batch
