// pixdump palette: the PAL file's 256 colours, scaled to 8 bits as extract
// scales them for its PNG files, as an editor's palette file. The format is
// --format's, else the name's: .gpl, .act, .png. A .pal name alone is
// refused: it is the game's own palette format as much as JASC-PAL's, and
// either guess would give a user a file other than the one meant.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/console.h"
#include "common/name_lookup.h"
#include "common/output_file.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/pair/pair_files.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/palette/palette.h"
#include "tools/pixdump/program.h"

namespace {

using pixfmt::PaletteFileFormat;

struct FormatName {
    const char* option;     // --format's value
    const char* extension;  // the name's, in lower case; null: none of its own
    PaletteFileFormat format;
    bool binary;
};

const FormatName kFormats[] = {
    {"gpl", ".gpl", PaletteFileFormat::Gimp, false},
    {"jasc", nullptr, PaletteFileFormat::Jasc, false},
    {"act", ".act", PaletteFileFormat::Act, true},
    {"png", ".png", PaletteFileFormat::Swatch, true},
};

const FormatName* format_named(const std::string& option)
{
    for (const FormatName& name : kFormats)
        if (option == name.option)
            return &name;
    return nullptr;
}

// The format of the output name's extension, or null.
const FormatName* format_of_name(const std::string& path)
{
    for (const FormatName& name : kFormats)
        if (name.extension != nullptr && ends_with_ignoring_case(path, name.extension) &&
            path.size() > strlen(name.extension))
            return &name;
    return nullptr;
}

bool names_pal(const std::string& path)
{
    return ends_with_ignoring_case(path, ".pal") && path.size() > 4;
}

// The format to write.
//   0 chosen; 2 a usage error (reported)
int choose_format(const pixdump::PaletteOptions& options, const FormatName** chosen)
{
    const FormatName* asked = options.format.empty() ? nullptr : format_named(options.format);
    if (options.output.empty()) {
        *chosen = asked != nullptr ? asked : &kFormats[0];
        return 0;
    }
    const FormatName* named = format_of_name(options.output);
    if (asked != nullptr) {
        const bool agrees =
            named != nullptr ? named == asked : !names_pal(options.output) || asked->format == PaletteFileFormat::Jasc;
        if (!agrees) {
            modern::report_usage(kProgram, "-o " + options.output + " is no name for --format " + options.format +
                                               (names_pal(options.output)
                                                    ? ": a .pal name takes --format jasc"
                                                    : std::string(": give the name ") +
                                                          (asked->extension != nullptr ? asked->extension : ".pal")));
            return PIXDUMP_EXIT_USAGE;
        }
        *chosen = asked;
        return 0;
    }
    if (named != nullptr) {
        *chosen = named;
        return 0;
    }
    if (names_pal(options.output))
        modern::report_usage(kProgram, "-o " + options.output +
                                           ": .pal is the game's palette format and JASC-PAL's; for JASC-PAL text add "
                                           "--format jasc, for GIMP name it .gpl");
    else
        modern::report_usage(kProgram, "-o " + options.output +
                                           ": the name does not say the format; end it in .gpl, .act or .png, or give "
                                           "--format (gpl, jasc, act, png)");
    return PIXDUMP_EXIT_USAGE;
}

// Whether it all got there is said as the run ends (main.cpp).
int write_standard_output(const std::vector<unsigned char>& bytes)
{
#ifdef _WIN32
    // The file's own bytes, not line ends made CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    return PIXDUMP_EXIT_OK;
}

// The output names the palette read: writing it would change the input.
bool names_the_input(const std::string& output, const std::string& input)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(output), std::filesystem::path(input), error) && !error;
}

}  // namespace

int pixdump::run_palette(const PaletteOptions& options)
{
    const FormatName* format = nullptr;
    if (const int failed = choose_format(options, &format))
        return failed;
    if (options.output.empty() && format->binary && stream_is_terminal(stdout) != 0) {
        modern::report_usage(kProgram, std::string("--format ") + format->option +
                                           " is binary: name a file with -o, or send standard output to one");
        return PIXDUMP_EXIT_USAGE;
    }
    std::string path;
    if (find_palette(options.palette, std::string(), &path) != 0)
        return PIXDUMP_EXIT_FAILED;
    PaletteFile palette;
    if (load_palette(path, options.full_range, &palette) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (!options.output.empty() && names_the_input(options.output, palette.path)) {
        modern::report_usage(kProgram,
                             "-o " + options.output + " is the palette read (" + palette.path + "): name another file");
        return PIXDUMP_EXIT_USAGE;
    }
    const int transparent =
        options.kind.empty() ? -1 : pixdump::pair_kind(pixdump::pair_kind_from_name(options.kind)).transparent;
    std::vector<unsigned char> bytes;
    pixfmt::PngWriteResult png = pixfmt::PngWriteResult::Ok;
    const pixfmt::PaletteWriteResult made =
        pixfmt::write_palette_file(editor_palette(palette, transparent), format->format, &bytes, &png);
    if (made != pixfmt::PaletteWriteResult::Ok) {
        modern::report(kProgram, options.output.empty() ? "standard output" : options.output, "cannot make the palette",
                       made == pixfmt::PaletteWriteResult::PngFailed ? pixfmt::png_write_result_text(png)
                                                                     : modern::kOutOfMemory);
        return PIXDUMP_EXIT_FAILED;
    }
    if (options.output.empty())
        return write_standard_output(bytes);
    int error = 0;
    const int saved = save_output_file(options.output, bytes.data(), bytes.size(),
                                       modern::publishing_mode(options.force), &error, OUTPUT_ALONE);
    return modern::report_output(kProgram, options.output, saved, error);
}
