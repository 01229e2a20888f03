/*
 * Turns an edited PNG or BMP picture into palette indices ready for packing, or refuses it with a
 * message that says why. The work has two steps on one DecodedPicture: decode_picture reads the
 * file and may match its colours without reporting anything, then check_decoded finishes the
 * match, prints what is wrong and yields the indices. ColourRules carries the palette, limits and
 * remap mode through both steps, and a ColourTally gathers counts over many pictures. Once the
 * pictures are checked, report_colour_refusals and report_remapped turn that tally into closing
 * summaries.
 */
#include "tools/pixdump/pack/colour_check.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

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

// Builds one message from the reader's general fault text, then replaces or extends it where the
// cause allows better advice. The message names the mask's path when the mask is at fault,
// otherwise the picture's.
void report_unreadable(const PictureFile& file, const ColourRules& rules, pixfmt::EditedPictureResult result,
                       const pixfmt::EditedPictureFault& fault)
{
    const bool mask_fault =
        result == pixfmt::EditedPictureResult::MaskUnreadable || result == pixfmt::EditedPictureResult::MaskSize;
    const bool png = file.kind == pixfmt::EDITED_PNG;
    // fault.detail is a plain int whose meaning depends on the file kind, so it has to be compared
    // with the PNG results for a PNG and the BMP results for a BMP. Comparing across the two would
    // mix unrelated codes.
    const bool too_large =
        result == pixfmt::EditedPictureResult::Unreadable &&
        fault.detail == (png ? int(pixfmt::PngReadResult::TooLarge) : int(pixfmt::BmpReadResult::TooLarge));
    // These files hold colours instead of palette indices, so they could be packed if a palette
    // were known to match against. The advice further down depends on why none is: no manifest, a
    // manifest that names no palette, or a named palette that was not found.
    const bool colours = result == pixfmt::EditedPictureResult::Unreadable &&
                         (png ? fault.detail == int(pixfmt::PngReadResult::TrueColour) ||
                                    fault.detail == int(pixfmt::PngReadResult::Grey)
                              : fault.detail == int(pixfmt::BmpReadResult::Not8bit));
    std::string why = pixfmt::edited_picture_fault_text(result, file.kind, fault, rules.read);
    uint32_t width = 0, height = 0;
    const unsigned char* refused = mask_fault ? file.mask : file.bytes;
    const size_t refused_size = mask_fault ? file.mask_size : file.size;
    // The size is read again only for a file refused as too large, so that the message can give
    // it, as in "600 x 400 pixels". If that reading fails too, the text falls back to the reader's
    // own limit.
    const bool sized =
        too_large && (png ? pixfmt::read_png_size(refused, refused_size, &width, &height) == pixfmt::PngReadResult::Ok
                          : pixfmt::read_bmp_size(refused, refused_size, &width, &height) == pixfmt::BmpReadResult::Ok);
    if (sized)
        why = std::to_string(width) + " x " + std::to_string(height) + " pixels; a TAB entry holds at most 255 x 255";
    else if (too_large)
        why = "over " + std::to_string(rules.read.limits.max_width) +
              " pixels wide or high; a TAB entry holds at most 255 x 255";
    else if (colours)
        why += rules.no_manifest ? "; pack matches colours to the pair's palette, which only a folder extract wrote "
                                   "names (its pixdump.json): name it with -p PAL"
               : rules.palette_name.empty()
                   ? "; pack matches colours to the pair's palette, and pixdump.json names none: name it with -p PAL"
                   : "; pack matches colours to the pair's palette, and " + rules.palette_name +
                         " is found neither where extract read it nor beside the pictures: copy it beside them, name "
                         "the original pair with --base PAIR to read the one beside it, or name it with -p PAL";
    else if (result == pixfmt::EditedPictureResult::PartlyTransparent)
        why += "; --remap nearest draws those of opacity 128 and above";
    if (rules.bar != nullptr)
        progress_erase(rules.bar);
    modern::report(kProgram, mask_fault ? file.mask_path : file.path, "cannot be packed", why);
}

// Called right before a message is printed, so that the text does not land on a progress bar still
// on screen. The bar is null when none is shown.
void erase_bar(const ColourRules& rules)
{
    if (rules.bar != nullptr)
        progress_erase(rules.bar);
}

// Here a nonzero byte marks a transparent pixel, the reverse of Picture::opaque, where 0 does. The
// map must hold at least `pixels` bytes.
uint64_t transparent_count(const unsigned char* transparency, size_t pixels)
{
    uint64_t count = 0;
    for (size_t i = 0; i < pixels; ++i)
        count += transparency[i] != 0 ? 1 : 0;
    return count;
}

// A picture that has no transparent pixel left, where its original had
// some, is packed so (an editor may have drawn the background on purpose),
// and said with what keeps them transparent: GIMP's BMP export of an
// indexed picture, for one, writes them as index 0.
void say_transparency_lost(const PictureFile& file, const ColourRules& rules, const pixfmt::Picture& picture,
                           const OriginalTransparency& transparency)
{
    // One transparent pixel left is enough to stay silent. An empty `opaque` contains no 0 either,
    // so such a picture goes on to the checks below as fully drawn.
    if (std::find(picture.opaque.begin(), picture.opaque.end(), 0) != picture.opaque.end())
        return;
    // The lookup may be unset, or may return null for this width and height. Both cases lead to
    // the coarser check below.
    const unsigned char* was = transparency ? transparency(picture.width, picture.height) : nullptr;
    // The advice to use an index fits only a BMP without a mask, and only when the rules set a
    // transparent index. Other files are told to keep real transparency. `them` is the pronoun,
    // "it" for a single pixel.
    const auto keep = [&](const char* them) {
        return std::string("packed so; to keep ") + them + " transparent, " +
               (file.kind == pixfmt::EDITED_BMP && file.mask == nullptr && rules.read.bmp_transparent >= 0
                    ? "give " + std::string(them) + " index " + std::to_string(rules.read.bmp_transparent) +
                          " in the BMP file, or save it as PNG with its transparency"
                    : std::string("save it with its transparency (an alpha channel, or a transparent palette entry)"));
    };
    // Without the original's pixels, only the listed facts remain: that it had transparent pixels,
    // and its size. A picture whose size has changed gets no notice, as it can't be compared with
    // the original.
    if (was == nullptr) {
        if (file.had_transparent && picture.width == file.listed_width && picture.height == file.listed_height) {
            erase_bar(rules);
            modern::report(kProgram, file.path, "its transparent pixels are all drawn now", keep("them"));
        }
        return;
    }
    const size_t pixels = picture.index.size();
    const uint64_t count = transparent_count(was, pixels);
    if (count == 0)
        return;
    // -1 means no formerly transparent pixel seen yet, and -2 means they now have different
    // colours, which also ends the loop. Indices 0, 0, 0 leave 0 and give "drawn in colour 0 now";
    // 0 then 7 gives -2 and "all drawn now".
    int colour = -1;
    for (size_t i = 0; i < pixels && colour != -2; ++i)
        if (was[i] != 0)
            colour = colour == -1 || colour == picture.index[i] ? picture.index[i] : -2;
    const std::string what = "its " + counted(count, "transparent pixel is", "transparent pixels are") + " " +
                             (colour >= 0 ? "drawn in colour " + std::to_string(colour) + " now" : "all drawn now");
    erase_bar(rules);
    modern::report(kProgram, file.path, what, keep(count == 1 ? "it" : "them"));
}

// Whether the pixels of colours the palette lacks (`report.faults` of
// them) are exactly those the original left transparent: a background an
// editor flattened into the picture.
bool background_flattened(const pixfmt::RgbaImage& colours, const pixfmt::MatchPalette& palette,
                          const pixfmt::MatchReport& report, const OriginalTransparency& transparency)
{
    if (!transparency)
        return false;
    const unsigned char* was = transparency(colours.width, colours.height);
    const size_t pixels = size_t(colours.width) * colours.height;
    // Equal counts are a cheap first test, but not proof: 100 faults and 100 transparent pixels
    // may lie in different places. The trial match below settles that.
    if (was == nullptr || transparent_count(was, pixels) != report.faults)
        return false;
    // Those pixels made transparent again, every other one matches.
    try {
        // Works on a copy, as the caller's image is const. Each pixel takes four bytes with alpha
        // last, so pixel 2 has its alpha at byte 11.
        pixfmt::RgbaImage again = colours;
        for (size_t i = 0; i < pixels; ++i)
            if (was[i] != 0)
                again.rgba[4 * i + 3] = 0;
        pixfmt::Picture matched;
        pixfmt::MatchReport ignored;
        // Remap::None is essential: under nearest matching, stray colours would be accepted and
        // the test would prove nothing. With it, a single foreign colour outside the old
        // background makes the answer false.
        return pixfmt::match_colours(again, palette, nullptr, pixfmt::Remap::None, &matched, &ignored) ==
               pixfmt::MatchResult::Ok;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;  // said as colours outside the palette
}

// Both places that match colours build their palette here, so an early match and a late one follow
// the same rules. pair_colours is dereferenced and must not be null by then.
pixfmt::MatchPalette match_palette(const PictureFile& file, const ColourRules& rules)
{
    pixfmt::MatchPalette palette;
    palette.colours = *rules.pair_colours;
    // max_index is inclusive while drawable is a count: 15 gives 16 entries, 255 gives 256.
    palette.drawable = rules.read.max_index + 1;
    // Only a BMP without a mask marks transparency by an index. For a PNG, or a BMP with a mask,
    // -1 says that no index has that role.
    palette.transparent = file.kind == pixfmt::EDITED_BMP && file.mask == nullptr ? rules.read.bmp_transparent : -1;
    return palette;
}

// Consumes `decoded`: its pictures are moved out, so each decoded picture should be checked once.
// `*picture` is to be used only when the result is Packable, since a failed early match is moved
// into it as well.
CheckResult match_picture(const PictureFile& file, const ColourRules& rules, const OriginalIndices& original,
                          const OriginalTransparency& transparency, DecodedPicture* decoded, pixfmt::Picture* picture,
                          ColourTally* tally)
{
    const auto read = decoded->read;
    if (read != pixfmt::EditedPictureResult::Ok) {
        report_unreadable(file, rules, read, decoded->fault);
        // Running out of memory says nothing about the picture itself, so it is Failed, while a
        // fault in the file is Refused.
        return read == pixfmt::EditedPictureResult::NoMemory ? CheckResult::Failed : CheckResult::Refused;
    }
    pixfmt::EditedFile& edited = decoded->edited;
    // The file already holds palette indices, so there is nothing to match, and it adds nothing to
    // the tally.
    if (edited.form == pixfmt::EditedForm::Indices) {
        *picture = std::move(edited.picture);
        return CheckResult::Packable;
    }
    const pixfmt::MatchPalette palette = match_palette(file, rules);
    pixfmt::MatchReport& report = decoded->report;
    pixfmt::MatchResult matched = decoded->match;
    if (decoded->matched) {
        *picture = std::move(decoded->picture);
    } else {
        // The original's indices are asked for only here. A match already made by decode_picture
        // went without them, so a caller that wants them considered must decode with match_now
        // false.
        const unsigned char* indices = original ? original(edited.colours.width, edited.colours.height) : nullptr;
        matched = pixfmt::match_colours(edited.colours, palette, indices, rules.remap, picture, &report);
    }
    switch (matched) {
    case pixfmt::MatchResult::Ok:
        ++tally->matched;
        // The count goes up only for a picture that remapping changed, because && skips the
        // increment otherwise. Names stop at kMovedNamed while the count goes on: were the cap 3,
        // five such pictures would leave a count of 5 and three names.
        if (report.moved + report.alpha_decided != 0 && ++tally->moved_pictures <= kMovedNamed)
            tally->moved_files.push_back(file.path);
        tally->moved += report.moved;
        tally->alpha_decided += report.alpha_decided;
        return CheckResult::Packable;
    case pixfmt::MatchResult::OutsidePalette:
        // Tested before the plain refusal because the remedy differs: nearest matching helps with
        // stray colours, but would draw a flattened background as an opaque box. The picture
        // counts in one of the two tallies, not both.
        if (background_flattened(edited.colours, palette, report, transparency)) {
            ++tally->flattened;
            erase_bar(rules);
            modern::report(kProgram, file.path, "cannot be packed",
                           "its background was flattened: the " +
                               counted(report.faults, "pixel transparent in the original is drawn now in a colour ",
                                       "pixels transparent in the original are drawn now in colours ") +
                               rules.palette_name + " lacks, the first at " + at(report) + ": " +
                               std::to_string(report.rgba[0]) + ", " + std::to_string(report.rgba[1]) + ", " +
                               std::to_string(report.rgba[2]) +
                               "; save it with its transparency (an alpha channel) and pack again");
            return CheckResult::Refused;
        }
        ++tally->outside;
        if (rules.bar != nullptr)
            progress_erase(rules.bar);
        modern::report(kProgram, file.path, "cannot be packed",
                       counted(report.faults, "pixel has a colour that ", "pixels have colours that ") +
                           palette_phrase(rules) + " lacks, the first at " + at(report) + ": " +
                           std::to_string(report.rgba[0]) + ", " + std::to_string(report.rgba[1]) + ", " +
                           std::to_string(report.rgba[2]));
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
    modern::report_out_of_memory(kProgram, file.path, "cannot be packed");
    return CheckResult::Failed;
}

}  // namespace

// Prints nothing and leaves the tally alone; results and faults wait in `decoded` for
// check_decoded. With match_now set, colours are matched here without the original's indices.
void decode_picture(const PictureFile& file, const ColourRules& rules, bool match_now, DecodedPicture* decoded)
{
    // Cleared first so that a reused DecodedPicture can't pass off an earlier match as its own
    // when this call returns early.
    decoded->matched = false;
    decoded->read = pixfmt::read_edited_file(file.bytes, file.size, file.kind, file.mask, file.mask_size, rules.read,
                                             rules.pair_colours, rules.remap == pixfmt::Remap::Nearest,
                                             &decoded->edited, &decoded->fault);
    // A file that failed to read has no colours to match, and one that holds indices needs none
    // matched.
    if (!match_now || decoded->read != pixfmt::EditedPictureResult::Ok ||
        decoded->edited.form != pixfmt::EditedForm::Colours)
        return;
    decoded->match = pixfmt::match_colours(decoded->edited.colours, match_palette(file, rules), nullptr, rules.remap,
                                           &decoded->picture, &decoded->report);
    decoded->matched = true;
}

CheckResult check_decoded(const PictureFile& file, const ColourRules& rules, const OriginalIndices& original,
                          const OriginalTransparency& transparency, DecodedPicture* decoded, pixfmt::Picture* picture,
                          ColourTally* tally)
{
    const CheckResult checked = match_picture(file, rules, original, transparency, decoded, picture, tally);
    // Only a packable picture has been filled in, so the notice about lost transparency can't be
    // worked out for a refused one. The notice does not change the result.
    if (checked == CheckResult::Packable)
        say_transparency_lost(file, rules, *picture, transparency);
    return checked;
}

// Meant for after the last picture, when the tally is complete. Each kind of refusal gets its own
// line because each needs different advice, and a count of zero prints nothing.
void report_colour_refusals(const ColourTally& tally, const ColourRules& rules)
{
    if (tally.outside != 0)
        modern::report(kProgram,
                       counted(tally.outside, "picture has", "pictures have") + " colours outside " +
                           palette_phrase(rules),
                       "nothing written",
                       "pack with --remap nearest to take each such pixel to the nearest palette colour, or keep "
                       "the editor on the game's palette");
    if (tally.flattened != 0)
        modern::report(kProgram,
                       counted(tally.flattened, "picture has its", "pictures have their") + " background flattened",
                       "nothing written",
                       std::string("save ") + (tally.flattened == 1 ? "it" : "them") +
                           " with its transparency kept, as PNG with an alpha channel; --remap nearest would draw "
                           "the background as an opaque box");
    if (tally.partial != 0)
        modern::report(kProgram, counted(tally.partial, "picture has", "pictures have") + " partly transparent pixels",
                       "nothing written",
                       "pack with --remap nearest to draw those of alpha 128 and above and leave the others "
                       "transparent");
}

void report_remapped(const ColourTally& tally)
{
    // Past this point at least one of the two pixel counts is nonzero, since match_picture counts
    // a picture here only then. The line therefore always has something to say before ", in".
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
    line += ", in " + counted(tally.moved_pictures, "picture", "pictures") + ": ";
    for (size_t i = 0; i < tally.moved_files.size(); ++i) {
        // "and" goes before the last name only if no further pictures follow unnamed. Three of
        // three read "a, b and c"; three of five read "a, b, c and 2 more".
        if (i != 0)
            line +=
                i + 1 == tally.moved_files.size() && tally.moved_pictures == tally.moved_files.size() ? " and " : ", ";
        line += tally.moved_files[i];
    }
    if (tally.moved_pictures > tally.moved_files.size())
        line += " and " + std::to_string(tally.moved_pictures - tally.moved_files.size()) + " more";
    modern::say(kProgram, line);
}

}  // namespace pixdump::pack
