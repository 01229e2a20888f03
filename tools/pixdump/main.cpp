// pixdump: one program for modders over the pairs the classic tools read:
// `list` tells what a pair holds, `extract` writes its pictures as PNG
// files with real transparency (or as the classic BMP files) into a folder,
// with pixdump.json (and, asked, a gallery page) beside them, `sheet` draws
// them on contact sheets, and `pack` builds a pair from such a folder again.
#include <string>

#include "tools/modern/command_line.h"
#include "tools/pixdump/commands.h"
#include "tools/pixdump/program.h"
#ifdef PIXDUMP_HAVE_GIF
#include "tools/pixdump/preview/animate.h"
#endif

namespace {

void add_pair_options(CLI::App* command, std::string* pair, std::string* kind)
{
    command->add_option("--kind", *kind, "The pair's kind, where its files do not tell it")
        ->check(CLI::IsMember({"8bpp", "jty", "4bpp"}));
    command->add_option("PAIR", *pair, "The pair's base name or the path of any of its files")->required();
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Take the pictures out of the TAB/DAT and TAB/JTY pairs of Zephrin engine games.\n"
                 "  pixdump list [--json] PAIR      what the pair holds, entry by entry\n"
                 "  pixdump extract [options] PAIR  its pictures as PNG files, and pixdump.json\n"
                 "  pixdump sheet [options] -o SHEET.png PAIR  its pictures on contact sheets\n"
                 "  pixdump pack -o OUTBASE DIR     a pair again from the pictures of DIR\n"
                 "  pixdump animate [options] PAIR  a level sprite pair's walks in every direction, as GIF files\n"
                 "PAIR is a base name or any of the pair's files: data/sample8, data/SAMPLE8.TAB.",
                 kProgram};
    modern::prepare_app(app);
    app.require_subcommand(1);

    LIST_OPTIONS list;
    CLI::App* list_command = app.add_subcommand("list", "What a pair holds: number, offset, size, bytes, status");
    list_command->add_flag("--json", list.json, "The same as JSON, as pixdump.json writes it");
    add_pair_options(list_command, &list.pair, &list.kind);

    EXTRACT_OPTIONS extract;
    CLI::App* extract_command = app.add_subcommand("extract", "Write the pictures of a pair into a folder");
    extract_command->add_option("-p,--palette", extract.palette,
                                "The palette file (.pal may be left out); default: the pair's base name with .pal");
    extract_command->add_option("-o,--output", extract.dir, "The folder for the files, made if missing; default: .");
    extract_command->add_option("--format", extract.format, "png (default) or bmp, the classic tools' files")
        ->check(CLI::IsMember({"png", "bmp"}));
    CLI::Option* pictures = extract_command->add_option(
        "--pictures", extract.pictures, "Only these pictures: numbers and ranges, such as 0-9,12,40-");
    CLI::Option* group =
        extract_command->add_option("--group", extract.group, "Only the pictures of this group of the INF file");
    CLI::Option* inf = extract_command->add_option(
        "--inf", extract.inf, "The INF file of --group; default: the pair's base name with .inf");
    extract_command->add_flag("--full-range", extract.full_range,
                              "Scale the palette's 6-bit colours to 0-255 (63 gives 255), not x 4 (63 gives 252)");
    extract_command->add_flag("--force", extract.force, "Replace files that are there already");
    extract_command->add_flag("-q,--quiet", extract.quiet, "No progress bar and no summary");
    extract_command->add_flag("--gallery", extract.gallery,
                              "Also write index.html, a page that shows every picture twice its size");
    add_pair_options(extract_command, &extract.pair, &extract.kind);
    group->excludes(pictures);
    inf->needs(group);

    SHEET_OPTIONS sheet;
    CLI::App* sheet_command = app.add_subcommand(
        "sheet", "Draw the pictures of a pair on contact sheets: PNG files of at most 16,384 pixels a side");
    sheet_command->add_option("-p,--palette", sheet.palette,
                              "The palette file (.pal may be left out); default: the pair's base name with .pal");
    sheet_command->add_option("-o,--output", sheet.output,
                              "The sheet's file; SHEET-1.png, SHEET-2.png, ... where the pictures take several")
        ->required();
    sheet_command->add_option("--pictures", sheet.pictures,
                              "Only these pictures: numbers and ranges, such as 0-9,12,40-");
    sheet_command->add_option("--columns", sheet.columns, "Pictures a row, at most; default: 16")
        ->check(CLI::Range(1u, 100000u));
    sheet_command->add_option("--scale", sheet.scale, "Every pixel drawn K times across and down; default: 1")
        ->check(CLI::Range(1u, 64u));
    sheet_command->add_flag("--alpha", sheet.alpha,
                            "Keep transparent pixels transparent rather than on a checkerboard");
    sheet_command->add_flag("--full-range", sheet.full_range,
                            "Scale the palette's 6-bit colours to 0-255 (63 gives 255), not x 4 (63 gives 252)");
    sheet_command->add_flag("--force", sheet.force, "Replace files that are there already");
    sheet_command->add_flag("-q,--quiet", sheet.quiet, "No summary");
    add_pair_options(sheet_command, &sheet.pair, &sheet.kind);
    PACK_OPTIONS pack;
    CLI::App* pack_command = app.add_subcommand(
        "pack", "Build OUTBASE.tab and OUTBASE.dat (.jty) from the pictures of a folder extract wrote");
    pack_command->add_option("-o,--output", pack.output, "The base name of the pair written: OUTBASE.tab, .dat, .jty")
        ->required();
    pack_command->add_option("--kind", pack.kind,
                             "The pair's kind; needed for a folder without pixdump.json; jty packs 8bpp pictures "
                             "as a JTY pair and 8bpp a JTY pair's as a DAT pair")
        ->check(CLI::IsMember({"8bpp", "jty", "4bpp"}));
    pack_command->add_flag("--force", pack.force, "Replace the pair's files if they are there already");
    pack_command->add_flag("-q,--quiet", pack.quiet, "No progress bar and no summary");
    pack_command->add_option("DIR_OR_JSON", pack.input,
                             "A folder extract wrote, its pixdump.json, or a folder of picNNNN.png (.bmp) files")
        ->required();

#ifdef PIXDUMP_HAVE_GIF
    ANIMATE_OPTIONS animate;
    CLI::App* animate_command = add_animate_command(app, &animate);
#endif

    const int parsed = modern::parse_command_line(app, argc, argv);
    if (parsed != modern::kRunProgram)
        return parsed;
    if (list_command->parsed())
        return run_list(list);
    if (sheet_command->parsed())
        return run_sheet(sheet);
    if (pack_command->parsed())
        return run_pack(pack);
#ifdef PIXDUMP_HAVE_GIF
    if (animate_command->parsed())
        return run_animate(animate);
#endif
    extract.has_group = group->count() > 0;
    return run_extract(extract);
}
