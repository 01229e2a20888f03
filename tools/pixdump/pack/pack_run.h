// pack's stages and what they share. A run plans the pair's entries from
// the manifest and the folder, or the atlas sheets (plan.cpp, sheet_input.cpp), reads the original pair where
// entries are kept from it or ties need it (original.cpp), checks and
// encodes every picture (build.cpp, colour_check.cpp), and writes the
// files together only when every picture passed, RNC-packed where the
// original was (write.cpp).
#ifndef PIXDUMP_PACK_PACK_RUN_H
#define PIXDUMP_PACK_PACK_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture_image.h"
#include "tools/pixdump/shared/manifest/manifest_read.h"
#include "tools/pixdump/pack/pack.h"
#include "tools/pixdump/pack/colour_check.h"
#include "tools/pixdump/pack/reference_pair.h"
#include "tools/pixdump/pack/pack_pair.h"
#include "tools/pixdump/pack/picture_folder.h"
#include "tools/pixdump/pack/sheet_input.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/shared/progress_bar.h"

namespace pixdump::pack {

// Where an entry of the new pair comes from.
enum class Source {
    File,       // a picture file of the folder
    Kept,       // the original pair's bytes: the folder has no picture for it
    NoPicture,  // none: skipped, empty or the walk's end, as the manifest lists it
};

struct PlannedEntry {
    Source source = Source::File;
    entry::Status status = entry::Status::Ok;  // Source::NoPicture: Skipped, Empty or End
    bool listed = false;                       // in the manifest (else a picture added, or a number with no file)
    int64_t offset = 0;                        // the manifest's
    int32_t width = -1;                        // the manifest's; -1 for none
    int32_t height = -1;
    int64_t shares = -1;
};

struct PackRun {
    const PackOptions* options = nullptr;
    std::string dir;            // where the pictures are
    std::string manifest_path;  // empty: none
    Manifest manifest;
    PairKind kind = PairKind::Dat8;
    int preferred = -1;    // the PictureFileKind the manifest names, for two equally new files
    FolderPictures files;  // with sheets: their frames, by the names of extract's files
    SheetInput sheets;     // the atlas sheets, when the input is sheets
    std::vector<PlannedEntry> plan;
    std::string tab_path;
    std::string pixel_path;
    std::string inf_path;  // empty: the manifest records no INF file
    PairBuilder builder;
    ProgressBar bar;
    // The colours extract gave the picture files, when its palette is there.
    bool colours_known = false;
    pixfmt::Rgb256 pair_colours{};
    ColourRules colours;
    ColourTally tally;
    // The original pair, when read.
    bool have_original = false;
    bool ties = false;  // the palette holds a colour twice: a matched picture asks the original's indices
    ReferencePair original;
    uint32_t kept = 0;  // entries kept from it
    // The RNC method each file is written with (1 or 2), 0: unpacked.
    int tab_rnc = 0;
    int pixel_rnc = 0;
    uint64_t written = 0;                     // the bytes of the files written, as written
    const ByteBuffer* kept_pixels = nullptr;  // its pixel file, written whole in place of builder.pixels
    bool refused = false;                     // a picture was refused: go on checking, write nothing
};

// A note of a kind that `*count` counts: said for the first few only.
void note(PackRun* run, uint32_t* count, const std::string& file, const std::string& what, const std::string& reason);
constexpr uint32_t kNoteLines = 10;

// The stages, in order; each returns an exit code (program.h), its
// failures reported.
int find_input(PackRun* run);
int read_manifest(PackRun* run);
int choose_kind(PackRun* run);
int output_names(PackRun* run);
bool outputs_taken(const PackRun& run);  // reported
int scan_folder(PackRun* run);
int plan_entries(PackRun* run);
int read_original(PackRun* run);
int choose_rnc(PackRun* run);
int build_pair(PackRun* run, pixfmt::Bytes* tab, pixfmt::Bytes* inf);
int write_pair(PackRun* run, const pixfmt::Bytes& tab, const pixfmt::Bytes& inf);

}  // namespace pixdump::pack

#endif
