// The subcommands, each in a file of its own; main.cpp reads the command
// line into these records.
#ifndef PIXDUMP_COMMANDS_H
#define PIXDUMP_COMMANDS_H

#include <atomic>
#include <cstdint>
#include <string>

struct LIST_OPTIONS {
    std::string pair;
    std::string kind;  // empty: found from the files
    bool json = false;
    // A game folder's palette choice, as extract makes it:
    std::string palette;      // -p
    std::string palette_map;  // --palettes MAP.json
};

struct EXTRACT_OPTIONS {
    std::string pair;
    std::string kind;
    std::string palette;  // -p; empty: the pair's own
    std::string dir = ".";
    std::string format = "png";
    std::string pictures;  // empty: all
    bool has_group = false;
    uint32_t group = 0;
    std::string inf;  // empty: the pair's own
    bool full_range = false;
    bool force = false;
    bool quiet = false;
    bool gallery = false;  // index.html beside the pictures
    // Set by the game-folder mode for each pair:
    std::string palette_choice;  // why this palette; empty: "--palette" with -p, else "same base name"
    int encode_workers = -1;     // PNG encoding threads besides the caller's; -1: as the machine allows
    // The game-folder mode (PAIR is a folder):
    unsigned jobs = 0;           // -j: pairs at once; 0: the processors the process may use
    std::string palette_map;     // --palettes MAP.json
};

// What a caller that runs many extractions learns of one.
struct EXTRACT_TALLY {
    std::atomic<uint64_t>* pictures_done = nullptr;  // when given, counted up as each selected entry is done
    uint64_t written = 0;  // at the end: pictures written
    uint64_t skipped = 0;  // selected entries with no picture
    uint64_t damaged = 0;  // pictures written as decoded from damaged data
};

struct SHEET_OPTIONS {
    std::string pair;
    std::string kind;
    std::string palette;
    std::string output;    // -o: the sheet's file; SHEET-1.png, ... where it takes several
    std::string pictures;  // empty: all
    uint32_t columns = 16;
    uint32_t scale = 1;
    bool alpha = false;
    bool full_range = false;
    bool force = false;
    bool quiet = false;
};

struct PACK_OPTIONS {
    std::string input;    // a folder extract wrote, its pixdump.json, or a folder of picture files
    std::string output;   // -o: the base name of the pair written
    std::string kind;     // empty: the manifest's
    bool force = false;
    bool quiet = false;
};

// Each returns the exit code (program.h).
int run_list(const LIST_OPTIONS& options);
int run_extract(const EXTRACT_OPTIONS& options, EXTRACT_TALLY* tally = nullptr);
// The game-folder modes, for a PAIR that is a folder (batch/).
int run_game_list(const LIST_OPTIONS& options);
int run_game_extract(const EXTRACT_OPTIONS& options);
int run_sheet(const SHEET_OPTIONS& options);
int run_pack(const PACK_OPTIONS& options);

#endif
