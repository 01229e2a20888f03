// pack's check of one picture file: read as the pair's indices, either as
// the file holds them (its palette is the pair's) or by matching its
// colours to the pair's palette (formats/colour_match.h). A picture whose
// colours the palette lacks is refused with its first such pixel (as a
// flattened background where those pixels are the ones the original left
// transparent); the caller goes on with the others, so that one run names
// them all, and writes nothing. A picture whose original had transparent
// pixels and that has none now is packed, and said.
#ifndef PIXDUMP_PACK_COLOUR_CHECK_H
#define PIXDUMP_PACK_COLOUR_CHECK_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/colour_match.h"
#include "formats/edited_picture.h"
#include "tools/pixdump/shared/progress_bar.h"

namespace pixdump::pack {

// What the pictures are matched to.
struct ColourRules {
    const pixfmt::Rgb256* pair_colours = nullptr;  // the pair's palette as extract gave it; null: not found
    std::string palette_name;                      // for messages: "sample.pal"
    pixfmt::Remap remap = pixfmt::Remap::None;
    pixfmt::EditedPictureRules read;  // sizes, highest index, a BMP file's transparent index
    bool no_manifest = false;         // the folder has no pixdump.json to name the palette
    ProgressBar* bar = nullptr;       // erased before a message; null: none
};

// What the run's checks met, for the lines that end it.
struct ColourTally {
    uint32_t matched = 0;                  // pictures packed by their colours
    uint32_t outside = 0;                  // pictures refused for colours the palette lacks (not flattened)
    uint32_t flattened = 0;                // pictures refused for a background flattened into colours it lacks
    uint32_t partial = 0;                  // pictures refused for partly transparent pixels
    uint32_t moved_pictures = 0;           // --remap nearest: pictures with pixels moved or alpha decided
    uint64_t moved = 0;                    // their pixels moved to the nearest colour
    uint64_t alpha_decided = 0;            // their partly transparent pixels made drawn (128 and above) or not
    std::vector<std::string> moved_files;  // the first kMovedNamed of those pictures' files
};

constexpr size_t kMovedNamed = 5;

enum class CheckResult {
    Packable,  // *picture holds it
    Refused,   // reported; the run goes on checking, and writes nothing
    Failed,    // reported; the run stops (out of memory, an unreadable file)
};

// The file of the picture: its bytes and its mask's (null: none).
struct PictureFile {
    std::string path;
    std::string mask_path;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    const unsigned char* mask = nullptr;
    size_t mask_size = 0;
    int kind = pixfmt::EDITED_PNG;  // an EditedFileKind
    // Where no original pair is there to count them: the manifest says the
    // file extract wrote, of this size, left pixels transparent.
    bool had_transparent = false;
    uint32_t listed_width = 0, listed_height = 0;
};

// The original picture's indices for a picture of `width` x `height`
// pixels matched by its colours (the background index under transparent
// pixels), or null when there is none of that size; asked only of a
// picture that is matched.
using OriginalIndices = std::function<const unsigned char*(uint32_t width, uint32_t height)>;

// The same for which of the original's pixels were transparent (255) and
// which drawn (0), asked of a picture that has no transparent pixel left or
// has colours the palette lacks.
using OriginalTransparency = OriginalIndices;

// A picture file read, and where no original's indices are asked matched
// to the palette, before anything is said or counted: what a worker thread
// does ahead of the run's checks, which use no other state.
struct DecodedPicture {
    pixfmt::EditedPictureResult read = pixfmt::EditedPictureResult::Ok;
    pixfmt::EditedPictureFault fault;
    pixfmt::EditedFile edited;
    bool matched = false;  // its colours were matched: `match`, `report` and `picture` hold the outcome
    pixfmt::MatchResult match = pixfmt::MatchResult::Ok;
    pixfmt::MatchReport report;
    pixfmt::Picture picture;
};

// Reads `file`; with `match_now` a picture of colours is matched too (the
// run asks no original's indices).
void decode_picture(const PictureFile& file, const ColourRules& rules, bool match_now, DecodedPicture* decoded);

// The check of a picture decode_picture read: said, counted, and the
// picture into *picture when it is packable (`decoded` is used up).
CheckResult check_decoded(const PictureFile& file, const ColourRules& rules, const OriginalIndices& original,
                          const OriginalTransparency& transparency, DecodedPicture* decoded, pixfmt::Picture* picture,
                          ColourTally* tally);

// The line that follows the refusals of colours: what to do.
void report_colour_refusals(const ColourTally& tally, const ColourRules& rules);

// The line that says what --remap nearest changed; nothing when it changed nothing.
void report_remapped(const ColourTally& tally);

}  // namespace pixdump::pack

#endif
