/*
 * Announces a load and later turns the loader's result into a closing console line and an exit
 * code, both steps driven by one constant stage record that the caller passes to each.
 */
#include "common/load_stage.h"

#include <cstdio>

const LOAD_STAGE kPaletteStage = {"Loading palette ...", "PAL", "palette", 1, 256};
const LOAD_STAGE kTabStage = {"Reading TAB file ...", "TAB", "TAB", 1, 0};
const LOAD_STAGE kInfStage = {"Loading INF ...", "INF", "INF", 3, 0};

void announce_load_stage(const LOAD_STAGE& stage, int verbose)
{
    if (verbose)
        printf("%s", stage.announce);
}

int end_load_stage(const LOAD_STAGE& stage, const char* fname, int result, int verbose)
{
    const int tens = stage.exit_tens * 10;
    if (result == LOAD_OK) {
        if (verbose)
            printf("Done.\n");
        return 0;
    }
    if (result == LOAD_CANNOT_OPEN) {
        if (verbose)
            printf("\nError - Cannot open %s file: %s\n", stage.file_kind, fname);
        return tens + 1;
    }
    // Result 2 means a short palette only where colours is non-zero: the palette stage returns 12,
    // while TAB, with 0 colours, falls through to 19.
    if (stage.colours != 0 && result == LOAD_PALETTE_SHORT) {
        if (verbose)
            printf("\nError - Cannot read %d colors from %s file: %s\n", static_cast<int>(stage.colours),
                   stage.file_kind, fname);
        return tens + 2;
    }
    if (verbose)
        printf("\nError - Loading %s file %s returned fail code %d\n", stage.loading_kind, fname, result);
    // Palette and TAB share 19 here, so only the printed line tells them apart.
    return tens + 9;
}
