// The subcommands, each in a file of its own; main.cpp reads the command
// line into these records.
#ifndef PIXDUMP_COMMANDS_H
#define PIXDUMP_COMMANDS_H

#include <cstdint>
#include <string>

struct LIST_OPTIONS {
    std::string pair;
    std::string kind;  // empty: found from the files
    bool json = false;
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
int run_extract(const EXTRACT_OPTIONS& options);
// The same with `workers` encoding threads of its own (0: every picture on
// the calling thread), for runs that extract several pairs at once;
// run_extract gives it one less than the processors the process may use.
int extract_pair(const EXTRACT_OPTIONS& options, unsigned workers);
int run_sheet(const SHEET_OPTIONS& options);
int run_pack(const PACK_OPTIONS& options);

#endif
