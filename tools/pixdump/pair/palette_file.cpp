#include "tools/pixdump/pair/palette_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/name_lookup.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace {

bool found(const std::string& wanted, std::string* path)
{
    const int lookup = find_input_file(wanted, path);
    return lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE;
}

}  // namespace

int find_palette(const std::string& option, const std::string& pair_base, std::string* path)
{
    if (!option.empty()) {
        if (found(option, path) || found(option + ".pal", path))
            return 0;
        find_input_file(option, path);
        modern::report_system(kProgram, option, "cannot read", ENOENT);
        return 1;
    }
    if (found(pair_base + ".pal", path))
        return 0;
    modern::report_usage(kProgram, "no palette " + pair_base + ".pal beside the pair; name one with -p");
    return 2;
}

void scale_palette(const unsigned char* raw, bool full_range, pixfmt::Rgb256* scaled)
{
    for (size_t i = 0; i < scaled->size(); ++i) {
        const unsigned c = raw[i];
        (*scaled)[i] = full_range ? static_cast<unsigned char>(std::min(255u, (c * 255 + 31) / 63))
                                  : static_cast<unsigned char>(c * 4);
    }
}

int load_palette(const std::string& path, bool full_range, PIXDUMP_PALETTE* palette)
{
    ByteBuffer bytes;
    if (read_input(path, &bytes) != 0)
        return 1;
    if (bytes.size() < palette->raw.size()) {
        modern::report(kProgram, path, "not a palette",
                       std::to_string(bytes.size()) + " bytes, 768 needed for 256 colours");
        return 1;
    }
    palette->path = path;
    std::copy(bytes.begin(), bytes.begin() + long(palette->raw.size()), palette->raw.begin());
    scale_palette(palette->raw.data(), full_range, &palette->scaled);
    return 0;
}
