/*
 * Finds a pair's palette file, reads its 768 bytes and scales them to 8-bit colours. The path
 * comes from the option or from the pair's base name; loading then keeps both the raw and the
 * scaled components, and the editor form is made from the scaled ones. A failure is reported where
 * it is found, so callers need only act on the returned code.
 */
#include "tools/pixdump/pair/palette_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/name_lookup.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace pixdump {

namespace {

// Every lookup result other than these two counts as not found.
bool found(const std::string& wanted, std::string* path)
{
    const int lookup = find_input_file(wanted, path);
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE;
}

// The .pal files (any case) in the folder of `pair_base`, sorted, as paths
// written like the base's folder; said in the message of a missing palette.
std::vector<std::string> palettes_beside(const std::string& pair_base)
{
    const size_t slash = pair_base.find_last_of("/\\");
    // For "data/SAMPLE" the prefix is "data/", slash kept, so that names can simply be appended.
    // Without a slash it is empty: the current folder is listed and the names stay bare.
    const std::string prefix = slash == std::string::npos ? std::string() : pair_base.substr(0, slash + 1);
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms do not throw for a folder that cannot be opened or read on; the list
    // then holds what was gathered so far, perhaps nothing, and the message goes without it.
    std::filesystem::directory_iterator it(std::filesystem::path(prefix.empty() ? "." : prefix), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind_error;
        // The length test leaves out a file named just ".pal". The separate error code keeps one
        // entry's failed status query from ending the loop.
        if (ends_with_ignoring_case(name, ".pal") && name.size() > 4 && it->is_regular_file(kind_error))
            names.push_back(prefix + name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "a.pal is beside it", "a.pal and b.pal are beside it", the first five of
// many and how many more.
std::string beside_text(const std::vector<std::string>& names)
{
    constexpr size_t kNamed = 5;
    const size_t named = names.size() > kNamed ? kNamed : names.size();
    std::string text;
    for (size_t i = 0; i < named; ++i) {
        // " and " comes here only when every name is listed. Of seven names the loop writes five
        // with commas, and the text ends in " and 2 more are beside it".
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (names.size() > named)
        text += " and " + std::to_string(names.size() - named) + " more";
    return text + (names.size() == 1 ? " is beside it" : " are beside it");
}

}  // namespace

int find_palette(const std::string& option, const std::string& pair_base, std::string* path)
{
    if (!option.empty()) {
        // The name as typed goes first, so an existing file wins over the same name with ".pal"
        // added. An option that names no file never falls back to the pair's own palette.
        if (found(option, path) || found(option + ".pal", path))
            return 0;
        find_input_file(option, path);
        modern::report_system(kProgram, option, "cannot read", ENOENT);
        return 1;
    }
    if (found(pair_base + ".pal", path))
        return 0;
    const std::vector<std::string> others = palettes_beside(pair_base);
    modern::report_usage(kProgram, "no palette " + pair_base + ".pal beside the pair; name one with -p" +
                                       (others.empty() ? std::string() : ": " + beside_text(others)));
    return 2;
}

void scale_palette(const unsigned char* raw, bool full_range, pixfmt::Rgb256* scaled)
{
    // Reads one raw byte for each scaled component, so raw must hold at least scaled->size()
    // bytes.
    for (size_t i = 0; i < scaled->size(); ++i) {
        // Adding 31, just under half of 63, rounds to the nearest value: 32 gives 8191 / 63 = 130.
        // For 64 the full range would give 259 and is held at 255, while x 4 gives 256, which
        // wraps to 0.
        const unsigned c = raw[i];
        (*scaled)[i] = full_range ? static_cast<unsigned char>(std::min(255u, (c * 255 + 31) / 63))
                                  : static_cast<unsigned char>(c * 4);
    }
}

pixfmt::EditorPalette editor_palette(const PaletteFile& palette, int transparent)
{
    pixfmt::EditorPalette editor;
    editor.colours = palette.scaled;
    editor.name = std::filesystem::path(palette.path).stem().string();
    editor.transparent = transparent;
    return editor;
}

int load_palette(const std::string& path, bool full_range, PaletteFile* palette)
{
    constexpr size_t kMaxPaletteFile = pixdump::kLargestPaletteFile;
    ByteBuffer bytes;
    const int r = read_input(path, &bytes, kMaxPaletteFile);
    // read_input leaves this one result unreported, so the message is given here; its other
    // failure has been reported already.
    if (r == 2) {
        modern::report(kProgram, path, "not a palette",
                       "more than " + std::to_string(kMaxPaletteFile) + " bytes, where 768 hold its 256 colours");
        return 1;
    }
    if (r != 0)
        return 1;
    if (bytes.size() < palette->raw.size()) {
        modern::report(kProgram, path, "not a palette",
                       modern::counted(bytes.size(), "byte", "bytes") + ", 768 needed for 256 colours");
        return 1;
    }
    // *palette is first written here, after every check, so a failed load leaves it as it was.
    // Bytes past the first 768 are ignored.
    palette->path = path;
    std::copy(bytes.begin(), bytes.begin() + long(palette->raw.size()), palette->raw.begin());
    scale_palette(palette->raw.data(), full_range, &palette->scaled);
    return 0;
}

}  // namespace pixdump
