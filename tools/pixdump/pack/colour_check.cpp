#include "tools/pixdump/pack/colour_check.h"

#include <cstdio>

#include "formats/bmp_read.h"
#include "formats/png_read.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

using modern::counted;

std::string at(const pixfmt::MatchReport& report)
{
    return "(" + std::to_string(report.x) + ", " + std::to_string(report.y) + ")";
}

// "sample.pal", or for 4bpp pictures "entries 0 to 15 of sample.pal".
std::string palette_phrase(const ColourRules& rules)
{
    if (rules.read.max_index < 255)
        return "entries 0 to " + std::to_string(rules.read.max_index) + " of " + rules.palette_name;
    return rules.palette_name;
}

void report_unreadable(const PictureFile& file, const ColourRules& rules, pixfmt::EditedPictureResult result,
                       const pixfmt::EditedPictureFault& fault)
{
    const bool mask_fault =
        result == pixfmt::EditedPictureResult::MaskUnreadable || result == pixfmt::EditedPictureResult::MaskSize;
    const bool png = file.kind == pixfmt::EDITED_PNG;
    const bool too_large = result == pixfmt::EditedPictureResult::Unreadable &&
                           fault.detail ==
                               (png ? int(pixfmt::PngReadResult::TooLarge) : int(pixfmt::BmpReadResult::TooLarge));
    const bool colours = result == pixfmt::EditedPictureResult::Unreadable &&
                         (png ? fault.detail == int(pixfmt::PngReadResult::TrueColour) ||
                                    fault.detail == int(pixfmt::PngReadResult::Grey)
                              : fault.detail == int(pixfmt::BmpReadResult::Not8bit));
    std::string why = pixfmt::edited_picture_fault_text(result, file.kind, fault, rules.read);
    uint32_t width = 0, height = 0;
    const unsigned char* refused = mask_fault ? file.mask : file.bytes;
    const size_t refused_size = mask_fault ? file.mask_size : file.size;
    const bool sized = too_large && (png ? pixfmt::read_png_size(refused, refused_size, &width, &height) ==
                                               pixfmt::PngReadResult::Ok
                                         : pixfmt::read_bmp_size(refused, refused_size, &width, &height) ==
                                               pixfmt::BmpReadResult::Ok);
    if (sized)
        why = std::to_string(width) + " x " + std::to_string(height) +
              " pixels; a TAB entry holds at most 255 x 255";
    else if (too_large)
        why = "over " + std::to_string(rules.read.limits.max_width) +
              " pixels wide or high; a TAB entry holds at most 255 x 255";
    else if (colours)
        why += rules.no_manifest ? "; pack matches colours to the pair's palette, which only a folder extract wrote "
                                   "names (its pixdump.json)"
               : rules.palette_name.empty()
                   ? "; pack matches colours to the pair's palette, and pixdump.json names none"
                   : "; pack matches colours to the pair's palette, and " + rules.palette_name +
                         " is found neither where extract read it nor beside the pictures: copy it beside them, or name "
                                                 "the original pair with --base PAIR to read the one beside it";
    else if (result == pixfmt::EditedPictureResult::PartlyTransparent)
        why += "; --remap nearest draws those of opacity 128 and above";
    if (rules.bar != nullptr)
        progress_erase(rules.bar);
    modern::report(kProgram, mask_fault ? file.mask_path : file.path, "cannot be packed", why);
}

}  // namespace

CheckResult check_picture(const PictureFile& file, const ColourRules& rules, const OriginalIndices& original,
                          pixfmt::Picture* picture, ColourTally* tally)
{
    pixfmt::EditedFile edited;
    pixfmt::EditedPictureFault fault;
    const auto read = pixfmt::read_edited_file(file.bytes, file.size, file.kind, file.mask, file.mask_size, rules.read,
                                              rules.pair_colours, rules.remap == pixfmt::Remap::Nearest, &edited,
                                              &fault);
    if (read != pixfmt::EditedPictureResult::Ok) {
        report_unreadable(file, rules, read, fault);
        return read == pixfmt::EditedPictureResult::NoMemory ? CheckResult::Failed : CheckResult::Refused;
    }
    if (edited.form == pixfmt::EditedForm::Indices) {
        *picture = std::move(edited.picture);
        return CheckResult::Packable;
    }
    pixfmt::MatchPalette palette;
    palette.colours = *rules.pair_colours;
    palette.drawable = rules.read.max_index + 1;
    palette.transparent = file.kind == pixfmt::EDITED_BMP && file.mask == nullptr ? rules.read.bmp_transparent : -1;
    const unsigned char* indices = original ? original(edited.colours.width, edited.colours.height) : nullptr;
    pixfmt::MatchReport report;
    const pixfmt::MatchResult matched =
        pixfmt::match_colours(edited.colours, palette, indices, rules.remap, picture, &report);
    switch (matched) {
    case pixfmt::MatchResult::Ok:
        ++tally->matched;
        if (report.moved + report.alpha_decided != 0)
            ++tally->moved_pictures;
        tally->moved += report.moved;
        tally->alpha_decided += report.alpha_decided;
        return CheckResult::Packable;
    case pixfmt::MatchResult::OutsidePalette:
        ++tally->outside;
        if (rules.bar != nullptr)
            progress_erase(rules.bar);
        modern::report(kProgram, file.path, "cannot be packed",
                       counted(report.faults, "pixel has a colour that ", "pixels have colours that ") +
                           palette_phrase(rules) + " lacks, the first at " +
                           at(report) + ": " + std::to_string(report.rgba[0]) + ", " + std::to_string(report.rgba[1]) +
                           ", " + std::to_string(report.rgba[2]));
        return CheckResult::Refused;
    case pixfmt::MatchResult::PartlyTransparent:
        ++tally->partial;
        if (rules.bar != nullptr)
            progress_erase(rules.bar);
        modern::report(kProgram, file.path, "cannot be packed",
                       counted(report.faults, "pixel is", "pixels are") + " partly transparent, the first at " +
                           at(report) + ": alpha " + std::to_string(report.rgba[3]) +
                           "; a pixel is either drawn or transparent");
        return CheckResult::Refused;
    case pixfmt::MatchResult::NoMemory:
    case pixfmt::MatchResult::BadInput:
        break;
    }
    if (rules.bar != nullptr)
        progress_erase(rules.bar);
    modern::report(kProgram, file.path, "cannot be packed", "out of memory");
    return CheckResult::Failed;
}

void report_colour_refusals(const ColourTally& tally, const ColourRules& rules)
{
    if (tally.outside != 0)
        modern::report(kProgram, counted(tally.outside, "picture has", "pictures have") + " colours outside " +
                                     palette_phrase(rules),
                       "nothing written",
                       "pack with --remap nearest to take each such pixel to the nearest palette colour, or keep "
                       "the editor on the game's palette");
    if (tally.partial != 0)
        modern::report(kProgram, counted(tally.partial, "picture has", "pictures have") + " partly transparent pixels",
                       "nothing written",
                       "pack with --remap nearest to draw those of alpha 128 and above and leave the others "
                       "transparent");
}

void report_remapped(const ColourTally& tally)
{
    if (tally.moved_pictures == 0)
        return;
    std::string line = "--remap nearest: ";
    if (tally.moved != 0)
        line += counted(tally.moved, "pixel", "pixels") + " moved to the nearest palette colour";
    if (tally.moved != 0 && tally.alpha_decided != 0)
        line += ", ";
    if (tally.alpha_decided != 0)
        line += counted(tally.alpha_decided, "partly transparent pixel", "partly transparent pixels") +
                " drawn or left transparent";
    line += ", in " + counted(tally.moved_pictures, "picture", "pictures");
    modern::say(kProgram, line);
}

}  // namespace pixdump::pack
