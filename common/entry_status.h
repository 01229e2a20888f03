// What became of one entry of a pair: the one vocabulary from the decoders
// through the pair driver and the 4bpp walk to every subcommand of pixdump
// and the statuses pixdump.json names. Each decoder maps its own result
// into it (entry_status_of_decode in picpair8/decode8.h for the 8bpp
// decoder's DECODE_* bits); the classic tools' records keep their codes.
#ifndef COMMON_ENTRY_STATUS_H
#define COMMON_ENTRY_STATUS_H

#include <string>

namespace entry {

enum class Status : int {
    Ok = 0,         // decoded cleanly
    Skipped = 1,    // 8bpp, JTY: an offset at or past the pixel file's end, or a width or height of 0;
                    // not decoded
    Leak = 2,       // 8bpp, JTY: decoded; a run met or passed the right edge (perhaps truncated too)
    Truncated = 3,  // decoded; its data ran past the end of the pixel file
    Empty = 4,      // 4bpp: a width or height of 0, no pixels
    End = 5,        // 4bpp: the walk ended on this entry (a negative offset, an offset past the DAT file,
                    // the TAB cut short inside it); nothing decoded, nothing after it read
    NoMemory = 6,   // its pixels could not be had: not decoded
};

// The name pixdump.json and `list` give a status: "ok", "skipped", "leak",
// "truncated", "empty", "end", "out of memory".
const char* status_name(Status status);

// The status of a name status_name gives, but "out of memory", which a manifest
// never holds. Returns false, *status untouched, for any other text.
bool status_from_name(const std::string& name, Status* status);

// True for a picture decoded with a fault: Leak or Truncated.
inline bool damaged(Status status)
{
    return status == Status::Leak || status == Status::Truncated;
}

// True for a picture that was decoded, cleanly or not: its pixels exist.
inline bool decoded(Status status)
{
    return status == Status::Ok || damaged(status);
}

}  // namespace entry

#endif
