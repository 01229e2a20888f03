// The steps of the output writer that its files share (output_file.cpp,
// output_modes.cpp, output_batch.cpp), and the way in for the tests: an
// output opened and committed as on a system that lacks some ways of
// publishing, and a file closed but not yet put under its name.
#ifndef COMMON_OUTPUT_INTERNAL_H
#define COMMON_OUTPUT_INTERNAL_H

#include <string>

#include "common/output_file.h"
#include "common/output_sys.h"

namespace output_internal {

// output_open and output_commit on a system that offers only what `system`
// says.
int output_open_on(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch,
                   const OutputSystem& system);
int output_commit_on(OutputFile* out, const OutputSystem& system);

// Sets out->error from errno (EIO when errno says nothing) unless it is set
// already, and gives `result`.
int fail(OutputFile* out, int result);
// A failure that comes while a stop signal ends the run is the stop's doing.
int unless_stopping(int result);

// Opens out->temp_path; a file this run creates (OPEN_CREATE, not one
// written through) is entered in the table of files a stop signal removes.
bool open_at(OutputFile* out, OpenHow how);
// Writes through what holds `name` (a link, a device, a pipe): never removed.
bool open_through(OutputFile* out, const std::string& name, OpenHow how);
// A temporary beside the target, renamed into place at commit.
bool open_temporary(OutputFile* out);
// An unnamed file where the system has them, else a temporary.
bool open_unnamed_or_temporary(OutputFile* out, const OutputSystem& system);

// Removes what this run made for the output (never a file written through)
// and forgets it.
void close_and_remove(OutputFile* out);
// Closes a file written under a temporary or in place (an unnamed one stays
// open until it is linked); its name stays in the table until it is placed.
//   OUTPUT_OK, or OUTPUT_CANNOT_WRITE with nothing of ours left
int close_output(OutputFile* out);
// Takes the output out of the table: it is placed, or was never ours.
void forget(OutputFile* out);
// Removes what was written and gives `result`, out->error set to `error`.
int refuse_placing(OutputFile* out, int result, int error);

// By mode (output_modes.cpp): how the output reaches its name; `named`:
// `path` is the name output_name gives already (output_open_named).
int open_output(OutputFile* out, const std::string& path, OutputMode mode, OutputUse use, OutputBatch* batch,
                const OutputSystem& system, bool named = false);
// Puts a closed file under its name.
int place_output(OutputFile* out, const OutputSystem& system);

// Lists a file made under its final name in its batch (output_batch.cpp).
bool add_to_batch(OutputBatch* batch, const std::string& name, int fd);

}  // namespace output_internal

#endif
