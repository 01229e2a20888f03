// The results of the five loaders of the 8bpp programs (TAB, JTY TAB, DAT or
// JTY, INF, palette), and the stage that announces a load and turns its
// result into the console line and the program's exit code.
//
// A stage prints its announcement ("Reading TAB file ..."), then either
// "Done.\n" or an error line that begins with a newline, because it ends the
// unfinished announcement. Exit codes have the stage in their tens digit
// (1 palette and TAB, 2 DAT or JTY, 3 INF) and the failure in their units:
// 1 the file cannot be opened, 2 a palette too short, 9 any other failure.
#ifndef COMMON_LOAD_STAGE_H
#define COMMON_LOAD_STAGE_H

#include <cstdint>

// Every loader returns one of these. A value has one meaning per loader, so
// some values carry two names.
enum LoadResult : int {
    LOAD_OK = 0,
    LOAD_CANNOT_OPEN = 1,    // the file cannot be opened or read at all; the record is untouched
    LOAD_CANNOT_HOLD = 2,    // TAB, JTY TAB, DAT, INF: memory cannot be had, the file's length does
                             // not fit 32 bits, or (TAB) the file is too short for its leading entry
    LOAD_PALETTE_SHORT = 2,  // palette: the file holds fewer bytes than the colours asked for
    LOAD_READ_SHORT = 3,     // TAB, JTY TAB, DAT: fewer bytes came than the file's length
    LOAD_NO_RECORD = 3,      // INF: no record was given
};

struct LOAD_STAGE {
    const char* announce;      // "Reading TAB file ...", "Loading palette ..."
    const char* file_kind;     // in "Cannot open %s file": "TAB", "DAT", "JTY", "INF", "PAL"
    const char* loading_kind;  // in "Loading %s file ... returned fail code": "TAB", ..., "palette"
    int exit_tens;             // 1 palette and TAB, 2 DAT or JTY, 3 INF
    uint32_t colours;          // palette: the colours read; result 2 is then "Cannot read %d colors"
};

extern const LOAD_STAGE kPaletteStage;
extern const LOAD_STAGE kTabStage;
extern const LOAD_STAGE kInfStage;

// Prints the stage's announcement when verbose is non-zero.
void announce_load_stage(const LOAD_STAGE& stage, int verbose);

// Ends the stage after its loader returned `result` for `fname`; prints only
// when verbose is non-zero. Returns the exit code:
//   0 loaded ("Done.\n")
//   tens x 10 + 1 cannot open: "\nError - Cannot open %s file: %s\n"
//   tens x 10 + 2 palette too short: "\nError - Cannot read %d colors from PAL file: %s\n"
//   tens x 10 + 9 any other result: "\nError - Loading %s file %s returned fail code %d\n"
int end_load_stage(const LOAD_STAGE& stage, const char* fname, int result, int verbose);

#endif
