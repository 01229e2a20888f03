// The entry points of `list` and `extract` for a PAIR argument that may be a
// game folder (each returns the exit code, program.h).
#ifndef PIXDUMP_BATCH_FOLDER_MODE_H
#define PIXDUMP_BATCH_FOLDER_MODE_H

#include "tools/pixdump/commands.h"

int list_pair_or_folder(const LIST_OPTIONS& options);
int extract_pair_or_folder(const EXTRACT_OPTIONS& options);

#endif
